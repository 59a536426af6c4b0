#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/port_access/simulated.h"

namespace zv::driver::port_access {
namespace {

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
    };
    for (const Case& c : cases) {
        SimulatedAccess sim;
        EXPECT_EQ(sim.add_faults(c.text), c.bad) << c.text;
    }
}

class SimulatedUnits : public ::testing::Test {
protected:
    uint32_t write_at(uint16_t port, uint16_t unit, uint16_t size, uint16_t address, int& result) {
        UnitHandle* h = driver.attach(port, unit, size);
        EXPECT_NE(h, nullptr);
        const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
        uint32_t corrected = 0;
        result = driver.verified_write(h, size ? size : 0x10000, address, bytes, 4, corrected);
        driver.detach(h);
        return corrected;
    }
    SimulatedAccess sim;
    platform::NoLockState locks;
    Driver driver{sim, locks, &sim.store_faults()};
};

TEST_F(SimulatedUnits, ByteFaultsActOnTheirUnitOnly) {
    ASSERT_TRUE(sim.add_faults("stuck@P1U0:1234,flaky@P1U0:0100:3").empty());
    int result = 0;
    EXPECT_EQ(write_at(1, 0, 0, 0x1232, result), 0x1234u);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(write_at(1, 1, 0, 0x1232, result), 0u);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(write_at(2, 0, 0, 0x1232, result), 0u);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(write_at(1, 0, 0, 0x0100, result), 1u);  // one corrected byte
    EXPECT_EQ(result, 1);
}

TEST_F(SimulatedUnits, ByteFaultFollowsTheAddressIntoASmallerDevice) {
    ASSERT_TRUE(sim.add_faults("stuck@P1U0:1234").empty());
    int result = 0;
    EXPECT_EQ(write_at(1, 0, 0x0800, 0x0234, result), 0x0234u);
    EXPECT_EQ(result, 0);
}

TEST_F(SimulatedUnits, StuckByteInATestedBlockFailsTheMemoryCheck) {
    ASSERT_TRUE(sim.add_faults("stuck@P1U0:3334").empty());
    UnitHandle* h = driver.attach(1, 0, 0);
    EXPECT_EQ(driver.unit_memory_check(h), 0);
    UnitHandle* other = driver.attach(1, 1, 0);
    EXPECT_EQ(driver.unit_memory_check(other), 1);
}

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
