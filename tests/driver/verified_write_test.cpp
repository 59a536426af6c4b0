#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <vector>

#include "driver/driver.h"
#include "driver/recording_access.h"

namespace zv::driver::testing {
namespace {

std::vector<uint8_t> counting(std::size_t length, uint8_t first = 0) {
    std::vector<uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class VerifiedWriteTest : public ::testing::Test, public DriverFixture {
protected:
    // Image bytes that take only every n-th store (0: never).
    void make_flaky(uint16_t offset, uint32_t every) {
        every_[offset] = every;
        port.takes = [this](Link, uint16_t at) {
            const auto rule = every_.find(at);
            ++stores[at];
            if (rule == every_.end()) return true;
            return rule->second != 0 && stores[at] % rule->second == 0;
        };
    }
    std::map<uint16_t, uint32_t> stores;

private:
    std::map<uint16_t, uint32_t> every_;
};

TEST_F(VerifiedWriteTest, WritesEveryCopyOfTheDeviceInTheAddressSpace) {
    struct Case {
        uint16_t size;
        uint32_t device_size;
        uint16_t address;
        std::size_t passes;
    };
    for (const Case c : {Case{0x8000, 0x8000, 0x0100, 2}, Case{0x0000, 0x10000, 0x0100, 1},
                         Case{0x0400, 0x0400, 0x0100, 64}}) {
        SCOPED_TRACE(c.device_size);
        UnitHandle* h = attach(c.size);
        const std::vector<uint8_t> bytes = counting(16, 0x40);
        uint32_t corrected = 7;
        EXPECT_EQ(driver.verified_write(h, c.device_size, c.address, bytes.data(), 16, corrected), 1);
        EXPECT_EQ(corrected, 7u);
        // Each pass opens a write and a compare at its own address.
        const std::vector<uint8_t> high = port.latched(0x0D);
        ASSERT_EQ(high.size(), 2 * c.passes);
        for (std::size_t k = 0; k < c.passes; ++k) {
            const uint8_t expected = static_cast<uint8_t>((c.address + k * c.device_size) >> 8);
            EXPECT_EQ(high[2 * k], expected);
            EXPECT_EQ(high[2 * k + 1], expected);
        }
        for (int i = 0; i < 16; ++i) EXPECT_EQ(h->image[0x0100 + i], bytes[i]);
        driver.detach(h);
        port.clear();
    }
}

TEST_F(VerifiedWriteTest, BytesThatTakeLateAreCountedAsCorrected) {
    UnitHandle* h = attach(0x0000);
    make_flaky(0x0105, 3);  // two single-byte attempts
    make_flaky(0x010A, 2);  // one
    const std::vector<uint8_t> bytes = counting(16, 0x40);
    uint32_t corrected = 10;
    EXPECT_EQ(driver.verified_write(h, 0x10000, 0x0100, bytes.data(), 16, corrected), 1);
    EXPECT_EQ(corrected, 12u);
    EXPECT_EQ(stores[0x0105], 3u);
    EXPECT_EQ(stores[0x010A], 2u);
    EXPECT_EQ(std::vector<uint8_t>(h->image.get() + 0x100, h->image.get() + 0x110), bytes);
}

TEST_F(VerifiedWriteTest, StuckByteFailsAfterFiveAttemptsWithItsAddress) {
    struct Case {
        uint16_t size;
        uint32_t device_size;
        uint16_t address;
        uint32_t failing;
    };
    for (const Case c : {Case{0x0000, 0x10000, 0x0100, 0x0105}, Case{0x8000, 0x8000, 0x8100, 0x8105}}) {
        SCOPED_TRACE(c.address);
        UnitHandle* h = attach(c.size);
        stores.clear();
        make_flaky(0x0105, 0);
        const std::vector<uint8_t> bytes = counting(16, 0x40);
        uint32_t corrected = 0x12340000;
        EXPECT_EQ(driver.verified_write(h, c.device_size, c.address, bytes.data(), 16, corrected), 0);
        EXPECT_EQ(corrected, c.failing);
        EXPECT_EQ(stores[0x0105], 6u);  // the block write and five attempts
        // No further pass is begun.
        for (const uint8_t high : port.latched(0x0D)) EXPECT_EQ(high, c.address >> 8);
        driver.detach(h);
        port.clear();
    }
}

TEST_F(VerifiedWriteTest, MoreThanTenThousandAttemptsFailEvenWhenTheLastTook) {
    // Every byte takes at its sixth store: five attempts each, so 2000
    // bytes use up exactly 10000 attempts.
    driver.set_wait_observer(nullptr);
    port.recording = false;
    port.takes = [this](Link, uint16_t at) { return ++stores[at] % 6 == 0; };
    struct Case {
        uint16_t count;
        int result;
        uint32_t counter;
    };
    for (const Case c : {Case{2000, 1, 2000}, Case{2001, 0, 0x1000 + 2000}}) {
        SCOPED_TRACE(c.count);
        UnitHandle* h = attach(0x0000);
        stores.clear();
        const std::vector<uint8_t> bytes(c.count, 0x00);  // differs from the blank image
        uint32_t corrected = 0;
        EXPECT_EQ(driver.verified_write(h, 0x10000, 0x1000, bytes.data(), c.count, corrected), c.result);
        EXPECT_EQ(corrected, c.counter);
        EXPECT_EQ(h->image[0x1000 + c.count - 1], bytes[c.count - 1]);
        driver.detach(h);
    }
}

TEST_F(VerifiedWriteTest, BufferCombinesAdjoiningAndOverlappingPieces) {
    UnitHandle* h = attach(0x0000);
    driver.buffered_begin(h, 0x10000);
    const std::vector<uint8_t> a = counting(16, 0x10), b = counting(16, 0x20), c = counting(4, 0xC0);
    uint32_t corrected = 0;
    EXPECT_EQ(driver.buffered_add(0x0100, a.data(), 16, corrected), 1);
    EXPECT_EQ(driver.buffered_add(0x0110, b.data(), 16, corrected), 1);
    EXPECT_EQ(driver.buffered_add(0x0105, c.data(), 4, corrected), 1);
    EXPECT_TRUE(port.events.empty());
    EXPECT_EQ(driver.buffered_start(), 0x0100);
    ASSERT_EQ(driver.buffered_count(), 32);
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    std::copy(c.begin(), c.end(), expected.begin() + 5);
    EXPECT_EQ(std::vector<uint8_t>(driver.buffered_bytes(), driver.buffered_bytes() + 32), expected);

    EXPECT_EQ(driver.buffered_add(0x0200, a.data(), 16, corrected), 1);
    EXPECT_EQ(std::vector<uint8_t>(h->image.get() + 0x100, h->image.get() + 0x120), expected);
    EXPECT_EQ(driver.buffered_start(), 0x0200);
    EXPECT_EQ(driver.buffered_count(), 16);
    EXPECT_EQ(driver.buffered_flush(corrected), 1);
    EXPECT_EQ(driver.buffered_count(), 0);
    EXPECT_EQ(std::vector<uint8_t>(h->image.get() + 0x200, h->image.get() + 0x210), a);
    EXPECT_EQ(corrected, 0u);
}

TEST_F(VerifiedWriteTest, PieceOutsideTheBlockOrPastTheBufferFlushesFirst) {
    struct Case {
        uint16_t address;
        uint16_t length;
        bool flushes;
    };
    const Case cases[] = {
        {0x0110, 16, false},   // right behind the block
        {0x0100, 8191, false}, // the largest block
        {0x0101, 8191, true},  // offset + length would reach 8192
        {0x0111, 1, true},     // a gap
        {0x00FF, 1, true},     // below the start
    };
    UnitHandle* h = attach(0x0000);
    const std::vector<uint8_t> first = counting(16, 0x30), piece = counting(8191, 0x80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        uint32_t corrected = 0;
        driver.buffered_begin(h, 0x10000);
        driver.buffered_add(0x0100, first.data(), 16, corrected);
        port.clear();
        EXPECT_EQ(driver.buffered_add(c.address, piece.data(), c.length, corrected), 1);
        EXPECT_EQ(!port.events.empty(), c.flushes);
        EXPECT_EQ(driver.buffered_start(), c.flushes ? c.address : 0x0100);
    }
}

TEST_F(VerifiedWriteTest, FlushOfAnEmptyBufferWritesNothing) {
    UnitHandle* h = attach(0x0000);
    driver.buffered_begin(h, 0x10000);
    uint32_t corrected = 3;
    EXPECT_EQ(driver.buffered_flush(corrected), 1);
    EXPECT_EQ(corrected, 3u);

    // Begin drops what was buffered.
    const std::vector<uint8_t> bytes = counting(16);
    driver.buffered_add(0x0100, bytes.data(), 16, corrected);
    driver.buffered_begin(h, 0x10000);
    EXPECT_EQ(driver.buffered_flush(corrected), 1);
    EXPECT_TRUE(port.events.empty());
}

TEST_F(VerifiedWriteTest, FailedFlushDropsTheNewPiece) {
    UnitHandle* h = attach(0x0000);
    make_flaky(0x0103, 0);
    driver.buffered_begin(h, 0x10000);
    const std::vector<uint8_t> bytes = counting(16, 0x40);
    uint32_t corrected = 0;
    EXPECT_EQ(driver.buffered_add(0x0100, bytes.data(), 16, corrected), 1);
    EXPECT_EQ(driver.buffered_add(0x0200, bytes.data(), 16, corrected), 0);
    EXPECT_EQ(corrected, 0x0103u);
    EXPECT_EQ(driver.buffered_count(), 0);
    EXPECT_EQ(h->image[0x0200], 0xFF);
}

TEST_F(VerifiedWriteTest, PieceLargerThanTheBufferIsWrittenWhole) {
    UnitHandle* h = attach(0x0000);
    driver.buffered_begin(h, 0x10000);
    const std::vector<uint8_t> bytes = counting(20000, 7);
    uint32_t corrected = 0;
    EXPECT_EQ(driver.buffered_add(0xF000, bytes.data(), 20000, corrected), 1);
    EXPECT_LE(driver.buffered_count(), kWriteBufferSize);
    EXPECT_EQ(driver.buffered_flush(corrected), 1);
    for (uint32_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(h->image[(0xF000 + i) & 0xFFFF], bytes[i]) << i;
}

TEST_F(VerifiedWriteTest, MemoryCheckPassesAndLeavesTheUnitAsItWas) {
    for (const uint16_t size : {0x0000, 0x0400}) {
        SCOPED_TRACE(size);
        UnitHandle* h = attach(size);
        for (uint32_t i = 0; i < h->image_size; ++i) h->image[i] = static_cast<uint8_t>(i * 7 + 3);
        const std::vector<uint8_t> before(h->image.get(), h->image.get() + h->image_size);
        EXPECT_EQ(driver.unit_memory_check(h), 1);
        EXPECT_EQ(std::vector<uint8_t>(h->image.get(), h->image.get() + h->image_size), before);
        // All five blocks were tested.
        EXPECT_EQ(port.latched(0x0D).size(), 5u * 5);  // read, write, compare, write, compare
        driver.detach(h);
        port.clear();
    }
}

TEST_F(VerifiedWriteTest, MemoryCheckFailsWhenThePatternDoesNotTake) {
    UnitHandle* h = attach(0x0000);
    make_flaky(0x6667, 0);  // AAh of the pattern never replaces the blank FFh
    EXPECT_EQ(driver.unit_memory_check(h), 0);
    EXPECT_EQ(stores[0x6667], 4u);  // four tries at the pattern
    EXPECT_EQ(stores.count(0x999B), 0u);
}

TEST_F(VerifiedWriteTest, MemoryCheckEndsPassedWhenOldBytesDoNotGoBack) {
    // The byte takes every other store: the pattern goes in, the saved
    // byte never comes back.
    UnitHandle* h = attach(0x0000);
    make_flaky(0x0003, 2);
    stores[0x0003] = 1;
    EXPECT_EQ(driver.unit_memory_check(h), 1);
    EXPECT_EQ(stores[0x0003], 1u + 8);
    for (const auto& [offset, count] : stores) EXPECT_LT(offset, 0x10) << "block not expected";
}

}  // namespace
}  // namespace zv::driver::testing
