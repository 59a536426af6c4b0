#include <gtest/gtest.h>

#include "driver/delay.h"
#include "driver/driver.h"
#include "driver/recording_access.h"

namespace zv::driver::testing {
namespace {

// The leading :: is needed because this code is itself in a namespace called testing. The driver,
// port and locks used below come from DriverFixture.
class AttachTest : public ::testing::Test, public DriverFixture {};

TEST_F(AttachTest, MasksAndImageFollowTheDeviceSize) {
    struct Case {
        uint16_t size;
        uint8_t mask;
        uint8_t upper;
        uint32_t image;
    };
    const Case cases[] = {
        {0x0400, 0x03, 0xFC, 1024},  {0x0800, 0x07, 0xF8, 2048},  {0x1000, 0x0F, 0xF0, 4096},
        {0x2000, 0x1F, 0xE0, 8192},  {0x4000, 0x3F, 0xC0, 16384}, {0x8000, 0x7F, 0x80, 32768},
        {0x0000, 0xFF, 0x00, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        UnitHandle* h = driver.attach(1, 0, c.size);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->address_mask, c.mask);
        EXPECT_EQ(h->upper_address_bits, c.upper);
        EXPECT_EQ(h->image_size, c.image);
        driver.detach(h);
    }
}

TEST_F(AttachTest, SendsOpeningCommandsAndCalibratesBothDelaysToTwo) {
    UnitHandle* h = driver.attach(1, 2, 0x2000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(driver.status(), kStatusUnitFailed);  // stays 2 on success
    EXPECT_EQ(h->RDelay, 2);
    EXPECT_EQ(h->LDelay, 2);
    EXPECT_EQ(h->unit_select, 0x20);

    const LastAttach last = driver.last_attach();
    EXPECT_NE(last.PortAdrs, 0);
    EXPECT_EQ(last.PortAdrs, h->image_reference);
    EXPECT_EQ(h->activity_address, h->image_reference);
    EXPECT_EQ(last.RDelay, 2);
    EXPECT_EQ(last.LDelay, 2);
    EXPECT_EQ(last.Level, 0);

    // Open sequence and command 05 with the safe latch delay, then a probe of
    // 768 exchanges of 13 accesses for each delay, then the close.
    constexpr std::size_t kPrefix = 12, kExchange = 13, kProbe = 768 * kExchange;
    ASSERT_EQ(port.events.size(), kPrefix + 2 * kProbe + 7);
    std::vector<Event> head(port.events.begin(), port.events.begin() + kPrefix + kExchange);
    RecordingAccess view;
    view.events = head;
    EXPECT_EQ(view.text(),
              "C09 w100 D2F C0B w100 C09 w100 D25 C0B w100 C09 w100 "
              "D00 C08 w100 C09 w100 D06 w100 D00 w1 S D01 w1 S");
    view.events.assign(port.events.begin() + kPrefix + kProbe, port.events.begin() + kPrefix + kProbe + kExchange);
    EXPECT_EQ(view.text(), "D00 C08 w1 C09 w1 D06 w100 D00 w2 S D01 w2 S");
    EXPECT_EQ(port.text(kPrefix + 2 * kProbe), "D2F C0B w2 C09 w2 C0C w2");

    // Each probe sweeps every byte value three times, without unit select bits.
    const std::vector<uint8_t> swept = port.latched(0x08);
    ASSERT_EQ(swept.size(), 2u * 768);
    for (std::size_t i = 0; i < swept.size(); ++i) ASSERT_EQ(swept[i], i % 256);
}

// The fake returns the same status for every read, whatever byte was sent, and the delays still
// come out as 2.
TEST_F(AttachTest, CalibrationDoesNotDependOnWhatTheStatusReads) {
    for (const uint8_t status : {0x00, 0x5A, 0xFF}) {
        port.status_value = status;
        UnitHandle* h = driver.attach(1, 0, 0x8000);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->RDelay, 2);
        EXPECT_EQ(h->LDelay, 2);
        driver.detach(h);
    }
}

TEST_F(AttachTest, UnitAboveThreeFailsWithCodeTwoAndFreesTheEntry) {
    EXPECT_EQ(driver.attach(1, 4, 0x0400), nullptr);
    EXPECT_EQ(driver.status(), kStatusUnitFailed);
    // Only the failure exit reaches the port: the control register back to
    // its idle value and a latch wait (a fresh entry's LDelay 0 is 65536).
    EXPECT_EQ(port.text(), "C0C w65536");
    // The port was opened before the unit was refused, so it has to be closed again. Index 0 for
    // the next attach shows that the table entry was given back too.
    EXPECT_EQ(port.opened, port.closed);
    UnitHandle* next = driver.attach(1, 0, 0x0400);
    EXPECT_EQ(driver.handle_index(next), 0);
}

TEST_F(AttachTest, PortFailuresGiveTheirOwnCodesAndSendNothing) {
    struct Case {
        OpenResult result;
        uint16_t status;
    };
    for (const Case c :
         {Case{OpenResult::kMissing, kStatusPortMissing}, Case{OpenResult::kUnavailable, kStatusPortUnusable}}) {
        port.open_result = c.result;
        port.clear();
        EXPECT_EQ(driver.attach(3, 0, 0x0400), nullptr);
        EXPECT_EQ(driver.status(), c.status);
        EXPECT_TRUE(port.events.empty());
        EXPECT_TRUE(port.closed.empty());
    }
    port.open_result = OpenResult::kOk;
    EXPECT_EQ(driver.handle_index(driver.attach(3, 0, 0x0400)), 0);
}

TEST_F(AttachTest, SixteenHandlesAtMostAndTheLowestFreeIsReused) {
    UnitHandle* handles[kHandleCount];
    for (int i = 0; i < kHandleCount; ++i) {
        // The remainder keeps the unit within 0 to 3, so each unit of port 1 is attached four
        // times; sharing a unit is allowed.
        handles[i] = driver.attach(1, static_cast<uint16_t>(i % 4), 0x0400);
        ASSERT_EQ(driver.handle_index(handles[i]), i);
    }
    const uint16_t reference = handles[5]->image_reference;
    port.clear();
    EXPECT_EQ(driver.attach(1, 0, 0x0400), nullptr);
    EXPECT_EQ(driver.status(), kStatusTableFull);
    EXPECT_TRUE(port.events.empty());
    // The refused attach must leave the live entries alone.
    EXPECT_EQ(handles[5]->image_reference, reference);

    // Entry 9 is freed before entry 3, so getting 3 back first shows that the choice does not go
    // by which was freed first.
    driver.detach(handles[9]);
    driver.detach(handles[3]);
    EXPECT_EQ(driver.attach(1, 0, 0x0400), handles[3]);
    EXPECT_EQ(driver.attach(1, 0, 0x0400), handles[9]);
}

TEST_F(AttachTest, ImageReferencesDifferWhileTheImagesLive) {
    UnitHandle* a = driver.attach(1, 0, 0x0400);
    UnitHandle* b = driver.attach(1, 1, 0x0400);
    EXPECT_NE(a->image_reference, 0);
    // 0 is kept for "no image", which is also what the null handle gives.
    EXPECT_NE(b->image_reference, 0);
    EXPECT_NE(a->image_reference, b->image_reference);
    EXPECT_EQ(driver.image_reference(b), b->image_reference);
    EXPECT_EQ(driver.image_reference(nullptr), 0);
}

TEST_F(AttachTest, DetachSendsNothingAndFreesImageAndPort) {
    UnitHandle* h = attach(0x0400, 0, 2);
    driver.detach(h);
    EXPECT_TRUE(port.events.empty());
    // The handle points into the driver's table, so its fields can still be read after the detach.
    EXPECT_EQ(h->in_use, 0);
    EXPECT_EQ(h->image_reference, 0);
    EXPECT_EQ(h->image, nullptr);
    EXPECT_EQ(port.closed, std::vector<uint16_t>{2});

    driver.detach(h);  // a second detach and the null handle change nothing
    driver.detach(nullptr);
    EXPECT_EQ(port.closed.size(), 1u);
    EXPECT_EQ(driver.handle_index(nullptr), -1);
}

TEST_F(AttachTest, DriverEndDetachesWhatIsLeft) {
    {
        // The driver uses the fixture's port, which outlives it, so the closes made at the end of
        // the block can be checked afterwards.
        Driver local(port, locks);
        local.attach(1, 0, 0x0400);
        local.attach(2, 0, 0x0400);
    }
    EXPECT_EQ(port.closed, (std::vector<uint16_t>{1, 2}));
}

TEST_F(AttachTest, DelayOfZeroWaits65536) {
    EXPECT_EQ(busy_wait(0), 0x10000u);
    EXPECT_EQ(busy_wait(2), 2u);

    UnitHandle* h = attach(0x0400);
    driver.set_delays(h, 0, 0);
    EXPECT_EQ(h->RDelay, 0);
    EXPECT_EQ(h->LDelay, 0);
    uint8_t byte = 0;
    driver.block_read(h, &byte, 0, 1);
    for (const Event& e : port.events) {
        if (e.kind == 'w') {
            EXPECT_EQ(e.value, 0x10000u);
        }
    }
    // Without this the loop above would also pass if no wait had been recorded.
    EXPECT_GT(port.count('w'), 0u);
}

// Sizes that are no device size still keep every address inside the image
// (the sanitizer build watches the accesses).
TEST_F(AttachTest, OddSizesKeepAddressesInsideTheImage) {
    for (const uint16_t size : {0x0001, 0x0080, 0x00FF, 0x0100, 0x0101, 0x0300, 0x1234}) {
        SCOPED_TRACE(size);
        UnitHandle* h = attach(size);
        ASSERT_NE(h, nullptr);
        const uint8_t bytes[4] = {1, 2, 3, 4};
        // Four bytes from 0xFFFE run past the top of the 16-bit range after two, so this covers
        // the wrap as well as addresses beyond the image.
        driver.block_write(h, 0xFFFE, bytes, 4);
        EXPECT_EQ(driver.block_compare(h, bytes, 0xFFFE, 4), nullptr);
        EXPECT_GE(h->image_size, size);
        driver.detach(h);
    }
}

}  // namespace
}  // namespace zv::driver::testing
