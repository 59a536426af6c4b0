#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "driver/driver.h"
#include "driver/recording_access.h"
#include "platform/lock_state.h"

namespace zv::driver::testing {
namespace {

// The register traffic of a unit whose delays are set to a latch delay of
// 7 and a read delay of 3, so that the two kinds of wait can be told apart,
// written out whole as the recorder shows it: C and D a control and a data
// write, w a wait, S a status read. Every sequence opens with the control
// lines at rest and an idle command, ends with an idle command and the
// control lines idle; a byte on the data lines is taken by a strobe (0B
// command, 0D high address, 01 low address, 08 data) and the return to
// rest (09), each followed by the latch delay.
class TransferTest : public ::testing::Test, public DriverFixture {
protected:
    UnitHandle* unit(uint16_t size, uint16_t unit_number = 0) {
        UnitHandle* h = attach(size, unit_number);
        driver.set_delays(h, 3, 7);
        return h;
    }
};

// Unit 1: its select bits 10 are in every command byte.
TEST_F(TransferTest, OneByteWriteAndReadSequences) {
    UnitHandle* h = unit(0x0000, 1);
    const uint8_t byte = 0xA5;
    driver.block_write(h, 0x1234, &byte, 1);
    EXPECT_EQ(port.text(),
              "C09 w7 D1F C0B w7 C09 w7 "   // open: rest, idle command
              "D15 C0B w7 C09 w7 "          // write command
              "D12 C0D w7 C09 w7 "          // high address byte
              "D34 C01 w7 C09 w7 "          // low address byte
              "DA5 C08 w7 C09 w7 "          // the byte
              "D14 C0B w7 C09 w7 "          // store command
              "D15 C0B w7 C09 w7 "          // write command again
              "D1F C0B w7 C09 w7 C0C w7");  // close: idle command, control idle
    EXPECT_EQ(h->image[0x1234], 0xA5);

    // A read takes the byte back as two nibbles on the status lines, the
    // low one first, each after the read delay.
    const std::string read_trace =
        "C09 w7 D1F C0B w7 C09 w7 "  // open
        "D17 C0B w7 C09 w7 "         // read command
        "D12 C0D w7 C09 w7 "         // high address byte
        "D34 C01 w7 C09 w7 "         // low address byte
        "D01 w3 S D00 w3 S "         // nibble 1, nibble 0
        "D1F C0B w7 C09 w7 C0C w7";  // close
    port.clear();
    uint8_t back = 0;
    driver.block_read(h, &back, 0x1234, 1);
    EXPECT_EQ(port.text(), read_trace);
    EXPECT_EQ(back, 0xA5);

    port.clear();
    EXPECT_EQ(driver.block_compare(h, &back, 0x1234, 1), nullptr);
    EXPECT_EQ(port.text(), read_trace);
}

TEST_F(TransferTest, BlockRunningPastTheTopGoesOnAtTheBottom) {
    struct Case {
        uint16_t size;
        uint16_t address;
        uint16_t count;
        uint32_t first_image_byte;
        std::vector<uint8_t> high_bytes;
    };
    // A high byte is latched at the start and again on each carry out of the low byte. In the last
    // case 0x07FF is followed by 0x0800, which latches 0x08 but addresses image byte 0. Counting
    // then goes on from 0x0001, and the last of the 258 bytes, at 0x0100, latches 0x01.
    const Case cases[] = {
        {0x8000, 0x7FF0, 0x20, 0x7FF0, {0x7F, 0x80}},
        {0x0000, 0xFFFF, 2, 0xFFFF, {0xFF, 0x00}},
        // Once reduced, the address goes on counting from the bottom.
        {0x0800, 0x07FF, 0x102, 0x07FF, {0x07, 0x08, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        UnitHandle* h = unit(c.size);
        std::vector<uint8_t> bytes(c.count);
        std::iota(bytes.begin(), bytes.end(), 1);
        driver.block_write(h, c.address, bytes.data(), c.count);
        EXPECT_EQ(port.latched(0x0D), c.high_bytes);
        for (uint32_t i = 0; i < c.count; ++i)
            ASSERT_EQ(h->image[(c.first_image_byte + i) % h->image_size], bytes[i]) << i;

        port.clear();
        std::vector<uint8_t> back(c.count);
        driver.block_read(h, back.data(), c.address, c.count);
        EXPECT_EQ(back, bytes);
        EXPECT_EQ(port.latched(0x0D), c.high_bytes);
        driver.detach(h);
    }
}

TEST_F(TransferTest, AddressSelectsImageByteThroughTheMask) {
    struct Case {
        uint16_t size;
        uint16_t address;
        uint16_t image_byte;
    };
    for (const Case c : {Case{0x0800, 0x1234, 0x0234}, Case{0x0400, 0x0400, 0x0000}, Case{0x2000, 0xFFFF, 0x1FFF}}) {
        UnitHandle* h = unit(c.size);
        h->image[c.image_byte] = 0x77;
        uint8_t byte = 0;
        driver.block_read(h, &byte, c.address, 1);
        EXPECT_EQ(byte, 0x77) << c.address;
        driver.detach(h);
    }
}

TEST_F(TransferTest, CompareReturnsTheFirstDifferingByteAndStopsThere) {
    UnitHandle* h = unit(0x0400);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    driver.block_write(h, 0x0100, bytes, 8);
    uint8_t other[8] = {1, 2, 3, 4, 5, 6, 7, 9};
    EXPECT_EQ(driver.block_compare(h, other, 0x0100, 8), other + 7);
    EXPECT_EQ(driver.block_compare(h, bytes, 0x0100, 8), nullptr);

    other[7] = 8;
    other[2] = 0;
    port.clear();
    EXPECT_EQ(driver.block_compare(h, other, 0x0100, 8), other + 2);
    EXPECT_EQ(port.latched(0x01), (std::vector<uint8_t>{0x00, 0x01, 0x02}));
    EXPECT_EQ(port.text(port.events.size() - 7), "D0F C0B w7 C09 w7 C0C w7");
}

// With no bytes to move, not even the opening and closing sequences are sent.
TEST_F(TransferTest, CountOfZeroSendsNothing) {
    UnitHandle* h = unit(0x0400);
    uint8_t byte = 0;
    driver.block_write(h, 0x10, &byte, 0);
    driver.block_read(h, &byte, 0x10, 0);
    EXPECT_EQ(driver.block_compare(h, &byte, 0x10, 0), nullptr);
    const WriteResult written = driver.verified_write(h, 0x400, 0x10, &byte, 0);
    EXPECT_TRUE(written.ok);
    EXPECT_EQ(written.corrected.value, 0u);
    EXPECT_TRUE(port.events.empty());
}

TEST_F(TransferTest, ResetLevelSequences) {
    UnitHandle* h = unit(0x2000, 1);
    driver.set_reset_level(h, 0x80);
    EXPECT_EQ(port.text(),
              "C09 w7 D1F C0B w7 C09 w7 "   // open
              "D5F C0B w7 C09 w7 "          // feature command
              "DDF C0B w7 C09 w7 "          // reset line high
              "D1F C0B w7 C09 w7 C0C w7");  // close
    port.clear();
    driver.set_reset_level(h, 0);
    EXPECT_EQ(port.text(),
              "C09 w7 D1F C0B w7 C09 w7 "   // open
              "D1F C0B w7 C09 w7 "          // idle command
              "D9F C0B w7 C09 w7 "          // reset line low
              "D1F C0B w7 C09 w7 C0C w7");  // close
}

// A 2764 (8 KB): the upper address bits above the device are E0.
TEST_F(TransferTest, CompareAddressLatchesLowHighAndUpperBits) {
    UnitHandle* h = unit(0x2000);
    driver.load_compare_address(h, 0x0123);
    EXPECT_EQ(port.text(),
              "C09 w7 D0F C0B w7 C09 w7 "   // open
              "D4F C0B w7 C09 w7 "          // feature command
              "D23 C01 w7 C09 w7 "          // low address byte
              "DE1 C0D w7 C09 w7 "          // high address byte with the upper bits
              "DE0 C08 w7 C09 w7 "          // the upper bits alone
              "D0F C0B w7 C09 w7 C0C w7");  // close
}

// The pointer is still passed in after detach, so the driver has to recognise it: nothing is
// signalled and the polls and checks return 0.
TEST_F(TransferTest, DetachedHandleIsIgnored) {
    UnitHandle* h = unit(0x0400);
    driver.detach(h);
    uint8_t byte = 1;
    uint16_t address = 0x1111;
    driver.block_write(h, 0, &byte, 1);
    driver.block_read(h, &byte, 0, 1);
    driver.set_reset_level(h, 1);
    driver.load_compare_address(h, 0);
    EXPECT_EQ(driver.poll_feature_status(h, address, 1, 0x30), 0);
    EXPECT_EQ(driver.unit_memory_check(h), 0);
    EXPECT_TRUE(port.events.empty());
}

class PollTest : public TransferTest {};

// Unit 2 (select bits 20), a 2764.
TEST_F(PollTest, SequenceWithArmAndHit) {
    UnitHandle* h = unit(0x2000, 2);
    locks.bits = platform::kCapsLock;
    uint16_t address = 0;
    EXPECT_EQ(driver.poll_feature_status(h, address, 1, 0x10), 0x10);
    EXPECT_EQ(port.text(),
              "C09 w7 D2F C0B w7 C09 w7 "                      // open
              "D2B C0B w7 C09 w7 D2F C0B w7 C09 w7 "           // arm, idle
              "D06 w3 S D03 w3 S D02 w3 S D05 w3 S D04 w3 S "  // status nibbles
              "D6F C0B w7 C09 w7 "                             // after the hit: feature command
              "DE0 C08 w7 C09 w7 "                             // and the upper address bits
              "D2F C0B w7 C09 w7 C0C w7");                     // close

    port.clear();
    EXPECT_EQ(driver.poll_feature_status(h, address, 0, 0x10), 0);
    EXPECT_EQ(port.text(),
              "C09 w7 D2F C0B w7 C09 w7 "                      // open
              "D06 w3 S D03 w3 S D02 w3 S D05 w3 S D04 w3 S "  // status nibbles
              "D2F C0B w7 C09 w7 C0C w7");                     // close
}

TEST_F(PollTest, EachLockGivesOneHitForItsFeatureOnly) {
    struct Case {
        uint8_t locks;
        uint8_t mask;
        uint8_t hits;
        uint8_t locks_after;
    };
    const Case cases[] = {
        {platform::kCapsLock, 0x10, 0x10, 0},
        {platform::kCapsLock, 0x20, 0x00, platform::kCapsLock},
        {platform::kNumLock, 0x20, 0x20, 0},
        {platform::kNumLock, 0x10, 0x00, platform::kNumLock},
        {platform::kCapsLock | platform::kNumLock, 0x30, 0x30, 0},
        {platform::kCapsLock | platform::kNumLock, 0x01, 0x00, platform::kCapsLock | platform::kNumLock},
        {platform::kScrollLock, 0x30, 0x00, platform::kScrollLock},
    };
    UnitHandle* h = unit(0x0000);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "locks " << int(c.locks) << " mask " << int(c.mask));
        locks.bits = c.locks;
        uint16_t address = 0;
        EXPECT_EQ(driver.poll_feature_status(h, address, 0, c.mask), c.hits);
        EXPECT_EQ(locks.bits, c.locks_after);
        EXPECT_EQ(driver.poll_feature_status(h, address, 0, c.mask), 0);  // taken back
        locks.bits = 0;
    }
}

TEST_F(PollTest, ActivityAddressAdvancesAndScrollLockHoldsItInSixteen) {
    UnitHandle* h = unit(0x0000);
    h->activity_address = 0x1235;
    locks.bits = platform::kScrollLock;
    std::vector<uint16_t> seen;
    for (int i = 0; i < 12; ++i) {
        uint16_t address = 0;
        driver.poll_feature_status(h, address, 1, 0x01);
        seen.push_back(address);
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x1236, 0x1237, 0x1238, 0x1239, 0x123A, 0x123B, 0x123C, 0x123D, 0x123E,
                                           0x123F, 0x1230, 0x1231}));

    locks.bits = 0;
    h->activity_address = 0x123F;
    uint16_t address = 0;
    driver.poll_feature_status(h, address, 0, 0x01);
    EXPECT_EQ(address, 0x1240);
}

// Only the reported value is masked: 0x1236 & 0x07FF is 0x0236, while the handle keeps the full
// 0x1236.
TEST_F(PollTest, ReportedAddressIsReducedToTheDevice) {
    UnitHandle* h = unit(0x0800);
    h->activity_address = 0x1235;
    uint16_t address = 0;
    driver.poll_feature_status(h, address, 0, 0x10);
    EXPECT_EQ(address, 0x0236);
    EXPECT_EQ(h->activity_address, 0x1236);
}

// The expected value is one above PortAdrs because a poll advances before reporting; the cast
// keeps the sum in 16 bits.
TEST_F(PollTest, FirstPollAfterAttachStartsFromTheImageReference) {
    UnitHandle* h = unit(0x0000);
    uint16_t address = 0;
    driver.poll_feature_status(h, address, 0, 0);
    EXPECT_EQ(address, static_cast<uint16_t>(driver.last_attach().PortAdrs + 1));
}

}  // namespace
}  // namespace zv::driver::testing
