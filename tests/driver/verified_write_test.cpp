#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "driver/recording_access.h"
#include "driver/unit_memory.h"

namespace zv::driver::testing {
namespace {

// The values wrap at 256, since the counter is a uint8_t: byte i is (first + i) mod 256. A length
// of 20000 from 7 therefore repeats every 256 bytes, FFh among them.
std::vector<uint8_t> counting(std::size_t length, uint8_t first = 0) {
    std::vector<uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class VerifiedWriteTest : public ::testing::Test, public DriverFixture {
protected:
    // Image bytes that take only every n-th store (0: never).
    void make_flaky(uint16_t offset, uint32_t every) {
        // Rules for different offsets add up, while a second call for the same offset replaces its
        // rule. The callback reads both maps when a store happens, so clearing or presetting the
        // counts takes effect without installing it again.
        every_[offset] = every;
        port.takes = [this](Link, uint16_t at) {
            const auto rule = every_.find(at);
            // Counted before the rule is applied, so the first store is number 1: with a rule of
            // 3, stores 1 and 2 are refused and store 3 is taken. Bytes without a rule are counted
            // too.
            ++stores[at];
            if (rule == every_.end()) return true;
            // The test for 0 must come first, as a remainder by 0 is undefined.
            return rule->second != 0 && stores[at] % rule->second == 0;
        };
    }
    // Keyed by offset in the image, not by the address written: in a 32 KB unit a store to 8105h
    // counts under 0105h.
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
    for (const Case c :
         {Case{0x8000, 0x8000, 0x0100, 2}, Case{0x0000, 0x10000, 0x0100, 1}, Case{0x0400, 0x0400, 0x0100, 64}}) {
        SCOPED_TRACE(c.device_size);
        UnitHandle* h = attach(c.size);
        const std::vector<uint8_t> bytes = counting(16, 0x40);
        const WriteResult written = driver.verified_write(h, c.device_size, c.address, bytes.data(), 16);
        EXPECT_TRUE(written.ok);
        EXPECT_EQ(written.corrected.value, 0u);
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
    const WriteResult written = driver.verified_write(h, 0x10000, 0x0100, bytes.data(), 16);
    EXPECT_TRUE(written.ok);
    // Counts bytes, not attempts: three single-byte attempts were spent on two bytes.
    EXPECT_EQ(written.corrected.value, 2u);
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
    // In the second case the write goes to the upper copy of a 32 KB device. The store lands on
    // image offset 0105h, so the same rule catches it, but the failure must be given as the
    // address written, 8105h.
    for (const Case c : {Case{0x0000, 0x10000, 0x0100, 0x0105}, Case{0x8000, 0x8000, 0x8100, 0x8105}}) {
        SCOPED_TRACE(c.address);
        UnitHandle* h = attach(c.size);
        // The count below is exact, so stores of the case before must not be carried over.
        stores.clear();
        make_flaky(0x0105, 0);
        const std::vector<uint8_t> bytes = counting(16, 0x40);
        const WriteResult written = driver.verified_write(h, c.device_size, c.address, bytes.data(), 16);
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(written.failing_address, c.failing);
        EXPECT_EQ(written.corrected.value, 0u);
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
    // This test looks at neither the latched values nor the events, and the first case alone makes
    // 2000 * 6 = 12000 stores.
    port.recording = false;
    port.takes = [this](Link, uint16_t at) { return ++stores[at] % 6 == 0; };
    // The failing row: 2000 bytes were corrected before the one that ran
    // over, at 1000h + 2000 = 17D0h.
    struct Case {
        uint16_t count;
        bool ok;
        uint32_t corrected;
        uint16_t failing;
    };
    for (const Case c : {Case{2000, true, 2000, 0}, Case{2001, false, 2000, 0x1000 + 2000}}) {
        SCOPED_TRACE(c.count);
        UnitHandle* h = attach(0x0000);
        stores.clear();
        const std::vector<uint8_t> bytes(c.count, 0x00);  // differs from the blank image
        const WriteResult written = driver.verified_write(h, 0x10000, 0x1000, bytes.data(), c.count);
        EXPECT_EQ(written.ok, c.ok);
        EXPECT_EQ(written.corrected.value, c.corrected);
        if (!c.ok) {
            EXPECT_EQ(written.failing_address, c.failing);
        }
        // Holds for the failing case too: the 2001st byte took at its fifth attempt, which brought
        // the total to 10005, and is still reported as failing and left out of the corrected
        // count.
        EXPECT_EQ(h->image[0x1000 + c.count - 1], bytes[c.count - 1]);
        driver.detach(h);
    }
}

// The count and the address are told apart: with two corrected bytes before
// a stuck one, a result that gave either in place of the other fails.
TEST_F(VerifiedWriteTest, FailedWriteNamesItsAddressBesideTheBytesItCorrected) {
    struct Case {
        bool stuck;
        bool ok;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.stuck);
        UnitHandle* h = attach(0x0000);
        stores.clear();
        make_flaky(0x0102, 2);
        make_flaky(0x0104, 3);
        // A rule of 1 takes every store, as any count is divisible by 1, so this byte is an
        // ordinary one when it is not stuck.
        make_flaky(0x0109, c.stuck ? 0 : 1);
        const UnitMemory memory(driver, h, 0x10000);
        const std::vector<uint8_t> bytes = counting(16, 0x40);
        const WriteResult written = memory.verified_write(0x0100, bytes.data(), 16);
        EXPECT_EQ(written.ok, c.ok);
        // The same in both cases: 0102h and 0104h lie below the stuck byte and are put right
        // before it is reached.
        EXPECT_EQ(written.corrected.value, 2u);
        if (!c.ok) {
            EXPECT_EQ(written.failing_address, 0x0109);
        }
        driver.detach(h);
    }
}

// Each add and flush counts the corrections of the blocks it wrote, a piece
// longer than the buffer those of all its parts, and a flush that fails
// still counts what it corrected before the byte that would not take.
TEST_F(VerifiedWriteTest, BufferedWritesCountTheCorrectionsOfEveryBlockTheyWrite) {
    UnitHandle* h = attach(0x0000);
    make_flaky(0x0105, 2);
    make_flaky(0x100A, 2);  // first part of the long piece
    make_flaky(0x300A, 3);  // second part
    make_flaky(0x5001, 2);  // the rest, which stays buffered
    make_flaky(0x5005, 0);
    const UnitMemory memory(driver, h, 0x10000);
    memory.buffered_begin();
    // A refused store shows only where the new byte differs from the blank FFh. At the four flaky
    // offsets of the long piece the bytes are 11h, 11h, 08h and 0Ch; keep that so when changing
    // the start value or the offsets.
    const std::vector<uint8_t> small = counting(16, 0x40), piece = counting(20000, 7);
    EXPECT_EQ(memory.buffered_add(0x0100, small.data(), 16).corrected.value, 0u);
    // The gap between 0110h and 0200h forces the first block out. The correction reported here is
    // that of 0105h in the earlier piece, not of the piece being added.
    const WriteResult first = memory.buffered_add(0x0200, small.data(), 16);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.corrected.value, 1u);
    const WriteResult parts = memory.buffered_add(0x1000, piece.data(), 20000);
    EXPECT_TRUE(parts.ok);
    EXPECT_EQ(parts.corrected.value, 2u);
    // Two parts of 8192 bytes went out: 1000h + 2 * 2000h = 5000h. The remaining 20000 - 16384 =
    // 3616 bytes wait for the flush.
    EXPECT_EQ(driver.buffered_start(), 0x5000);
    const WriteResult rest = memory.buffered_flush();
    EXPECT_FALSE(rest.ok);
    EXPECT_EQ(rest.corrected.value, 1u);
    EXPECT_EQ(rest.failing_address, 0x5005);
}

// The value carries its unit and its size: the copies of a 32 KB device are
// both written, and addresses and counts reach the unit in their places.
TEST_F(VerifiedWriteTest, UnitMemoryActsOnItsOwnUnitAndSize) {
    // A second unit of the same size that is never written to; its byte at 0102h must stay blank
    // at the end.
    UnitHandle* other = attach(0x8000, 1);
    UnitHandle* h = attach(0x8000);
    const UnitMemory memory(driver, h, 0x8000);
    const std::vector<uint8_t> bytes = counting(3, 0x11);
    EXPECT_TRUE(memory.verified_write(0x0102, bytes.data(), 3).ok);
    // Write and compare at 0102h, then the same pair for the second copy at 8102h.
    EXPECT_EQ(port.latched(0x0D), (std::vector<uint8_t>{0x01, 0x01, 0x81, 0x81}));
    std::vector<uint8_t> back(5);
    // Reads one byte more on either side, so an address or a length that is off by one shows
    // against the blank FFh.
    memory.read(0x0101, back.data(), 5);
    EXPECT_EQ(back, (std::vector<uint8_t>{0xFF, 0x11, 0x12, 0x13, 0xFF}));
    const std::vector<uint8_t> wrong = {0x11, 0x12, 0x99};
    // The result points into the caller's bytes at the first that differs, here 99h against 13h in
    // the unit; nullptr means that all match.
    EXPECT_EQ(memory.compare(0x0102, wrong.data(), 3), wrong.data() + 2);
    memory.write(0x0104, wrong.data() + 2, 1);
    EXPECT_EQ(memory.compare(0x0102, wrong.data(), 3), nullptr);
    EXPECT_EQ(other->image[0x0102], 0xFF);
    EXPECT_EQ(memory.size(), 0x8000u);
}

TEST_F(VerifiedWriteTest, BufferCombinesAdjoiningAndOverlappingPieces) {
    UnitHandle* h = attach(0x0000);
    driver.buffered_begin(h, 0x10000);
    const std::vector<uint8_t> a = counting(16, 0x10), b = counting(16, 0x20), c = counting(4, 0xC0);
    EXPECT_TRUE(driver.buffered_add(0x0100, a.data(), 16).ok);
    EXPECT_TRUE(driver.buffered_add(0x0110, b.data(), 16).ok);
    // Lies wholly inside the block 0100h to 011Fh, so it replaces four bytes there and the count
    // stays 32.
    EXPECT_TRUE(driver.buffered_add(0x0105, c.data(), 4).ok);
    EXPECT_TRUE(port.events.empty());
    EXPECT_EQ(driver.buffered_start(), 0x0100);
    ASSERT_EQ(driver.buffered_count(), 32);
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    std::copy(c.begin(), c.end(), expected.begin() + 5);
    EXPECT_EQ(std::vector<uint8_t>(driver.buffered_bytes(), driver.buffered_bytes() + 32), expected);

    // Does not touch the block, so the 32 buffered bytes are written first and this piece starts a
    // new block.
    const WriteResult added = driver.buffered_add(0x0200, a.data(), 16);
    EXPECT_TRUE(added.ok);
    EXPECT_EQ(std::vector<uint8_t>(h->image.get() + 0x100, h->image.get() + 0x120), expected);
    EXPECT_EQ(driver.buffered_start(), 0x0200);
    EXPECT_EQ(driver.buffered_count(), 16);
    const WriteResult flushed = driver.buffered_flush();
    EXPECT_TRUE(flushed.ok);
    EXPECT_EQ(driver.buffered_count(), 0);
    EXPECT_EQ(std::vector<uint8_t>(h->image.get() + 0x200, h->image.get() + 0x210), a);
    EXPECT_EQ(added.corrected.value + flushed.corrected.value, 0u);
}

TEST_F(VerifiedWriteTest, PieceOutsideTheBlockOrPastTheBufferFlushesFirst) {
    struct Case {
        uint16_t address;
        uint16_t length;
        bool flushes;
    };
    const Case cases[] = {
        {0x0110, 16, false},    // right behind the block
        {0x0100, 8191, false},  // the largest block
        {0x0101, 8191, true},   // offset + length would reach 8192
        {0x0111, 1, true},      // a gap
        {0x00FF, 1, true},      // below the start
    };
    UnitHandle* h = attach(0x0000);
    const std::vector<uint8_t> first = counting(16, 0x30), piece = counting(8191, 0x80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        driver.buffered_begin(h, 0x10000);
        driver.buffered_add(0x0100, first.data(), 16);
        port.clear();
        EXPECT_TRUE(driver.buffered_add(c.address, piece.data(), c.length).ok);
        EXPECT_EQ(!port.events.empty(), c.flushes);
        EXPECT_EQ(driver.buffered_start(), c.flushes ? c.address : 0x0100);
    }
}

TEST_F(VerifiedWriteTest, FlushOfAnEmptyBufferWritesNothing) {
    UnitHandle* h = attach(0x0000);
    driver.buffered_begin(h, 0x10000);
    const WriteResult flushed = driver.buffered_flush();
    EXPECT_TRUE(flushed.ok);
    EXPECT_EQ(flushed.corrected.value, 0u);

    // Begin drops what was buffered.
    const std::vector<uint8_t> bytes = counting(16);
    driver.buffered_add(0x0100, bytes.data(), 16);
    driver.buffered_begin(h, 0x10000);
    EXPECT_TRUE(driver.buffered_flush().ok);
    // Covers both flushes: neither the empty buffer nor the one emptied by begin may reach the
    // port.
    EXPECT_TRUE(port.events.empty());
}

TEST_F(VerifiedWriteTest, FailedFlushDropsTheNewPiece) {
    UnitHandle* h = attach(0x0000);
    make_flaky(0x0103, 0);
    driver.buffered_begin(h, 0x10000);
    const std::vector<uint8_t> bytes = counting(16, 0x40);
    // Succeeds although 0103h is stuck, because the piece is only buffered. The failure comes out
    // of the next add, which has to flush it.
    EXPECT_TRUE(driver.buffered_add(0x0100, bytes.data(), 16).ok);
    const WriteResult added = driver.buffered_add(0x0200, bytes.data(), 16);
    EXPECT_FALSE(added.ok);
    EXPECT_EQ(added.failing_address, 0x0103);
    // Neither the block that failed nor the new piece is kept, so a caller that wants to go on
    // must add them again.
    EXPECT_EQ(driver.buffered_count(), 0);
    EXPECT_EQ(h->image[0x0200], 0xFF);
}

TEST_F(VerifiedWriteTest, PieceLargerThanTheBufferIsWrittenWhole) {
    UnitHandle* h = attach(0x0000);
    driver.buffered_begin(h, 0x10000);
    const std::vector<uint8_t> bytes = counting(20000, 7);
    EXPECT_TRUE(driver.buffered_add(0xF000, bytes.data(), 20000).ok);
    EXPECT_LE(driver.buffered_count(), kWriteBufferSize);
    EXPECT_TRUE(driver.buffered_flush().ok);
    // The piece runs past the end of the address space: 4096 bytes fill F000h to FFFFh and the
    // other 15904 go on from 0000h to 3E1Fh.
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
    // The check stops at the block that failed, so this offset is never stored to. Asked with
    // count(), since [] would add the entry.
    EXPECT_EQ(stores.count(0x999B), 0u);
}

TEST_F(VerifiedWriteTest, MemoryCheckEndsPassedWhenOldBytesDoNotGoBack) {
    // The byte takes every other store: the pattern goes in, the saved
    // byte never comes back.
    UnitHandle* h = attach(0x0000);
    make_flaky(0x0003, 2);
    // Makes the first pattern store number 2, which takes, and the first store of the saved byte
    // number 3, which does not.
    stores[0x0003] = 1;
    EXPECT_EQ(driver.unit_memory_check(h), 1);
    // Four tries of two stores each. A try writes the pattern again before the saved byte; were
    // only the saved byte repeated, store 4 would take it.
    EXPECT_EQ(stores[0x0003], 1u + 8);
    // The result is 1, yet the check went no further than the first block.
    for (const auto& [offset, count] : stores) EXPECT_LT(offset, 0x10) << "block not expected";
}

// A write given a poll sends the registers exactly what it sends without
// one, and asks the poll between its passes and every kWritePollStride
// bytes written or read back, never after its last pass: between two asks
// at most a stride of a block's write and one of its read-back go by. A
// byte written again has its block read back once more: the figure then
// holds where it was, never goes back.
TEST_F(VerifiedWriteTest, APollIsAskedAsTheWriteGoesAndChangesNoRegister) {
    const struct {
        uint16_t size;
        uint32_t device_size;
        uint16_t address;
        uint16_t count;
        int flaky = -1;                                      // image offset of a byte that takes every other store
    } rows[] = {{0x0400, 0x0400, 0x0000, 0x0400},            // 2708: 64 passes of 1 KB
                {0x2000, 0x2000, 0x0000, 0x2000},            // 2764: 8 passes of 8 KB
                {0x0000, 0x10000, 0x0000, 0x2000},           // 27512: one pass
                {0x0000, 0x10000, 0x01F0, 0x0C00},           // across pages, off the stride
                {0x0000, 0x10000, 0x0000, 0x2000, 0x1800}};  // a byte corrected late in the read-back
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device_size);
        SCOPED_TRACE(row.flaky);
        if (row.flaky >= 0) make_flaky(static_cast<uint16_t>(row.flaky), 2);
        const std::vector<uint8_t> bytes = counting(row.count, 0x40);
        UnitHandle* h = attach(row.size);
        stores.clear();
        ASSERT_TRUE(driver.verified_write(h, row.device_size, row.address, bytes.data(), row.count).ok);
        const std::string unpolled = port.text();
        driver.detach(h);

        h = attach(row.size);
        stores.clear();
        std::vector<std::pair<uint32_t, uint32_t>> asked;
        const WritePoll poll = [&](uint32_t done, uint32_t total) {
            asked.emplace_back(done, total);
            return false;
        };
        const WriteResult written = driver.verified_write(h, row.device_size, row.address, bytes.data(), row.count,
                                                          &poll);
        EXPECT_TRUE(written.ok);
        EXPECT_FALSE(written.stopped);
        EXPECT_EQ(port.text(), unpolled);

        const uint32_t passes = 0x10000 / row.device_size;
        const uint32_t total = passes * 2 * row.count;
        ASSERT_FALSE(asked.empty());
        if (row.flaky >= 0) {
            EXPECT_EQ(written.corrected.value, 1u);
        }
        uint32_t last = 0;
        for (const auto& [done, of] : asked) {
            EXPECT_EQ(of, total);
            if (row.flaky >= 0) {
                EXPECT_GE(done, last);
            } else {
                EXPECT_GT(done, last);
            }
            EXPECT_LE(done - last, 2u * kWritePollStride);
            last = done;
        }
        EXPECT_LE(total - last, 2u * kWritePollStride);  // the last stretch too
        EXPECT_LT(last, total);
        // Each pass after the first is asked about before it begins.
        for (uint32_t pass = 1; pass < passes; ++pass)
            EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(pass * 2 * row.count, total)), asked.end())
                << "pass " << pass;
        driver.detach(h);
        port.clear();
    }
}

// A poll that says stop ends the write where it is: the block in hand is
// closed as every block is, nothing more is sent, and the result says the
// write was stopped (not failed). A 2764's copy is 8 KB: seven asks in its
// write, seven in its read-back, one before the next copy.
TEST_F(VerifiedWriteTest, APollStopsTheWriteWhereItIs) {
    const struct {
        uint32_t stop_at;  // the ask that says stop, counted from 1
        std::size_t stored;
        std::size_t read_back;
    } rows[] = {
        {1, 0x400, 0},         // in the first copy's write, after 1 KB
        {8, 0x2000, 0x400},    // in its read-back, after 1 KB
        {15, 0x2000, 0x2000},  // before the second copy
        {16, 0x2400, 0x2000},  // in the second copy's write
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stop_at);
        UnitHandle* h = attach(0x2000);
        const std::vector<uint8_t> bytes(0x2000, 0x00);
        uint32_t asks = 0;
        const WritePoll poll = [&](uint32_t, uint32_t) { return ++asks == row.stop_at; };
        const WriteResult written = driver.verified_write(h, 0x2000, 0, bytes.data(), 0x2000, &poll);
        EXPECT_TRUE(written.ok);
        EXPECT_TRUE(written.stopped);
        EXPECT_EQ(asks, row.stop_at);
        EXPECT_EQ(port.latched(0x08).size(), row.stored);
        EXPECT_EQ(port.count('S'), 2 * row.read_back);  // two nibbles a byte
        // The last block was closed: the idle command, then the control
        // lines idle.
        const std::string trace = port.text();
        const std::string w = "w" + std::to_string(h->LDelay);
        const std::string close = "D0F C0B " + w + " C09 " + w + " C0C " + w;
        ASSERT_GE(trace.size(), close.size());
        EXPECT_EQ(trace.substr(trace.size() - close.size()), close);
        driver.detach(h);
        port.clear();
    }
}

// The buffer counts the blocks it wrote whole, every copy, from its begin
// on; a block its poll stopped is not among them, nor is its new piece
// taken.
TEST_F(VerifiedWriteTest, BufferCountsTheBlocksWrittenWhole) {
    UnitHandle* h = attach(0x2000);
    const std::vector<uint8_t> bytes = counting(16);
    bool stop = false;
    const WritePoll poll = [&](uint32_t, uint32_t) { return stop; };
    driver.buffered_begin(h, 0x2000, &poll);
    EXPECT_TRUE(driver.buffered_add(0x0000, bytes.data(), 16).ok);
    EXPECT_EQ(driver.buffered_blocks_written(), 0u);
    EXPECT_TRUE(driver.buffered_add(0x0100, bytes.data(), 16).ok);  // not adjoining: the first block goes
    EXPECT_EQ(driver.buffered_blocks_written(), 1u);
    stop = true;
    const WriteResult cut = driver.buffered_add(0x0200, bytes.data(), 16);
    EXPECT_TRUE(cut.ok);
    EXPECT_TRUE(cut.stopped);
    EXPECT_EQ(driver.buffered_blocks_written(), 1u);
    EXPECT_EQ(driver.buffered_count(), 0u);
    stop = false;
    EXPECT_TRUE(driver.buffered_add(0x0300, bytes.data(), 16).ok);
    EXPECT_TRUE(driver.buffered_flush().ok);
    EXPECT_EQ(driver.buffered_blocks_written(), 2u);
    driver.buffered_begin(h, 0x2000);
    EXPECT_EQ(driver.buffered_blocks_written(), 0u);
}

}  // namespace
}  // namespace zv::driver::testing
