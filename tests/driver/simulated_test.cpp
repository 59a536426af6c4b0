/*
 * Checks the simulated port in two stages: first how add_faults reads its comma-separated text,
 * then what the accepted faults do to a Driver running on it. The driver gets the simulation
 * twice, as the port it signals on and, through store_faults(), as the judge of whether a stored
 * byte takes. Faults are therefore observed through write results, the memory check and status
 * codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/port_access/simulated.h"
#include "platform/clock.h"

namespace zv::driver::port_access {
namespace {

// Items are read without regard to case, surrounding blanks or empty entries, and the unreadable
// ones come back trimmed and in order. Units run from 0 to 3, addresses have up to four hex
// digits, and a flaky count must not be zero; "A" is a valid count. Access times span 1 ns to 1000
// us, and eight digits are refused even when the value is 1.
TEST(SimulatedFaults, ReadsTheFaultListAndReturnsWhatItCannotRead) {
    struct Case {
        const char* text;
        std::vector<std::string> bad;
    };
    const Case cases[] = {
        {"stuck@P1U0:1234,flaky@P1U0:0100:3,noport@2", {}},
        {" STUCK@p1u3:ffff , Flaky@P378U1:0:A ,busy@P3, noport@p4,", {}},
        {"", {}},
        {"stuck@P1U0", {"stuck@P1U0"}},
        {"stuck@P1U4:0", {"stuck@P1U4:0"}},
        {"stuck@P0U0:0", {"stuck@P0U0:0"}},
        {"stuck@1U0:10", {"stuck@1U0:10"}},
        {"stuck@P1U0:12345", {"stuck@P1U0:12345"}},
        {"stuck@P1U0:12x", {"stuck@P1U0:12x"}},
        {"flaky@P1U0:0100", {"flaky@P1U0:0100"}},
        {"flaky@P1U0:0100:0", {"flaky@P1U0:0100:0"}},
        {"noport@", {"noport@"}},
        {"noport@0", {"noport@0"}},
        {"zap@P1U0:1, stuck@P1U0:1 ,bad", {"zap@P1U0:1", "bad"}},
        {"access@5us,ACCESS@1NS, access@1000us", {}},
        {"access@0us", {"access@0us"}},
        {"access@0ns", {"access@0ns"}},
        {"access@1001us", {"access@1001us"}},
        {"access@1000001ns", {"access@1000001ns"}},
        {"access@00000001us", {"access@00000001us"}},
        {"access@5", {"access@5"}},
        {"access@us", {"access@us"}},
        {"access@5ms", {"access@5ms"}},
        {"access@5usx", {"access@5usx"}},
        {"access@-5us", {"access@-5us"}},
        {"access@1A us", {"access@1A us"}},
    };
    for (const Case& c : cases) {
        SimulatedAccess sim;
        EXPECT_EQ(sim.add_faults(c.text), c.bad) << c.text;
    }
}

// An item that is refused leaves the time at 0: 1001us would be 1,001,000 ns, just past the limit
// of 1,000,000.
TEST(SimulatedAccessTime, ReadsDecimalNanosecondsOrMicroseconds) {
    const struct {
        const char* text;
        uint32_t ns;
    } cases[] = {
        {"", 0},
        {"access@1ns", 1},
        {"access@1000000ns", 1'000'000},
        {"access@0000001ns", 1},
        {"Access@1Us", 1000},
        {"access@1000us", 1'000'000},
        {"access@1001us", 0},
        {"access@2us,access@7ns", 7},  // the last one counts
        {"stuck@P1U0:1,access@12us,noport@2", 12'000},
    };
    for (const auto& c : cases) {
        SimulatedAccess sim;
        sim.add_faults(c.text);
        EXPECT_EQ(sim.access_ns(), c.ns) << c.text;
        // Without an access time the driver may leave the registers out.
        EXPECT_EQ(sim.ignores_register_traffic(), c.ns == 0) << c.text;
    }
}

// A verified write sends 19 register accesses a byte and a block read 7;
// each takes the chosen time, however fast the machine.
TEST(SimulatedAccessTime, SlowsEveryTransfer) {
    SimulatedAccess sim;
    ASSERT_TRUE(sim.add_faults("access@5us").empty());
    platform::NoLockState locks;
    Driver driver{sim, locks, &sim.store_faults()};
    UnitHandle* h = driver.attach(1, 0, 0);
    ASSERT_NE(h, nullptr);
    uint8_t bytes[1000] = {};
    long long start = platform::monotonic_ns();
    ASSERT_TRUE(driver.verified_write(h, 0x10000, 0, bytes, sizeof bytes).ok);
    // 19 accesses for each of 1000 bytes at 5000 ns make at least 95 ms.
    EXPECT_GE(platform::monotonic_ns() - start, 19LL * 1000 * 5000);
    start = platform::monotonic_ns();
    driver.block_read(h, bytes, 0, sizeof bytes);
    // A byte read takes three writes to latch its low address and two accesses for each of two
    // nibbles, 7 in all, hence at least 35 ms.
    EXPECT_GE(platform::monotonic_ns() - start, 7LL * 1000 * 5000);

    // The same on a port at memory speed takes a small part of that.
    SimulatedAccess fast;
    Driver fast_driver{fast, locks, &fast.store_faults()};
    UnitHandle* f = fast_driver.attach(1, 0, 0);
    start = platform::monotonic_ns();
    ASSERT_TRUE(fast_driver.verified_write(f, 0x10000, 0, bytes, sizeof bytes).ok);
    EXPECT_LT(platform::monotonic_ns() - start, 19LL * 1000 * 5000 / 10);
}

class SimulatedUnits : public ::testing::Test {
protected:
    // Size 0 stands for 64 KB, which does not fit in 16 bits, so verified_write gets 0x10000
    // instead. The handle is checked with EXPECT_NE because ASSERT_NE cannot be used in a function
    // that returns a value.
    WriteResult write_at(uint16_t port, uint16_t unit, uint16_t size, uint16_t address) {
        UnitHandle* h = driver.attach(port, unit, size);
        EXPECT_NE(h, nullptr);
        const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
        const WriteResult written = driver.verified_write(h, size ? size : 0x10000, address, bytes, 4);
        driver.detach(h);
        return written;
    }
    SimulatedAccess sim;
    platform::NoLockState locks;
    Driver driver{sim, locks, &sim.store_faults()};
};

TEST_F(SimulatedUnits, ByteFaultsActOnTheirUnitOnly) {
    ASSERT_TRUE(sim.add_faults("stuck@P1U0:1234,flaky@P1U0:0100:3").empty());
    struct Case {
        uint16_t port;
        uint16_t unit;
        uint16_t address;
        bool ok;
        uint32_t corrected;
        uint16_t failing;
    };
    // Four bytes from 0x1232 reach 0x1235, so the stuck byte at 0x1234 is the third one. The same
    // write on unit 1 or port 2 goes through. The flaky byte takes in the end and counts as 1
    // corrected, although its fault count is 3.
    for (const Case c : {Case{1, 0, 0x1232, false, 0, 0x1234}, Case{1, 1, 0x1232, true, 0, 0},
                         Case{2, 0, 0x1232, true, 0, 0}, Case{1, 0, 0x0100, true, 1, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.port << '/' << c.unit << '@' << c.address);
        const WriteResult written = write_at(c.port, c.unit, 0, c.address);
        EXPECT_EQ(written.ok, c.ok);
        EXPECT_EQ(written.corrected.value, c.corrected);
        if (!c.ok) {
            EXPECT_EQ(written.failing_address, c.failing);
        }
    }
}

// In a 0x0800 unit the fault address is reduced by the mask: 0x1234 & 0x07FF is 0x0234, the first
// byte written.
TEST_F(SimulatedUnits, ByteFaultFollowsTheAddressIntoASmallerDevice) {
    ASSERT_TRUE(sim.add_faults("stuck@P1U0:1234").empty());
    const WriteResult written = write_at(1, 0, 0x0800, 0x0234);
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.failing_address, 0x0234);
}

// 0x3334 lies in the block with high byte 0x33, one of those the check writes. Unit 1 on the same
// port still passes.
TEST_F(SimulatedUnits, StuckByteInATestedBlockFailsTheMemoryCheck) {
    ASSERT_TRUE(sim.add_faults("stuck@P1U0:3334").empty());
    UnitHandle* h = driver.attach(1, 0, 0);
    EXPECT_EQ(driver.unit_memory_check(h), 0);
    UnitHandle* other = driver.attach(1, 1, 0);
    EXPECT_EQ(driver.unit_memory_check(other), 1);
}

// Port numbers in the text are hexadecimal, so busy@378 hits port 0x378. Port 1 is a separate port
// here and still attaches.
TEST_F(SimulatedUnits, PortFaultsGiveTheirStatusCodes) {
    ASSERT_TRUE(sim.add_faults("noport@2,busy@378").empty());
    EXPECT_EQ(driver.attach(2, 0, 0x0400), nullptr);
    EXPECT_EQ(driver.status(), kStatusPortMissing);
    EXPECT_EQ(driver.attach(0x378, 0, 0x0400), nullptr);
    EXPECT_EQ(driver.status(), kStatusPortUnusable);
    EXPECT_NE(driver.attach(1, 0, 0x0400), nullptr);
    EXPECT_EQ(sim.read_status({1, 0}), kSimulatedStatus);
}

}  // namespace
}  // namespace zv::driver::port_access
