// A unit whose port cannot be had: the console says so as ever, and a real
// port's device adds one line on standard error, after that message, on
// the node tried and what usually puts it right.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "driver/port_access/parport.h"
#include "support/temp_dir.h"
#include "support/test_session.h"
#include "units/open_unit.h"

namespace zv::units {
namespace {

std::string opening(test_support::TestSession& s, uint16_t port, std::string& errors) {
    settings::UnitSlot& slot = s.config.units[0];
    slot.record.port = port;
    slot.record.unit = 0;
    slot.record.device_size = 8192;
    s.term.screen.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(open_unit(s.driver, s.interp, slot));
    errors = ::testing::internal::GetCapturedStderr();
    return s.term.screen;
}

TEST(PortFailure, RealPortNamesItsDeviceOnStandardError) {
    const test_support::TempDir temp("zv-open-unit");
    const std::string& dir = temp.path();
    const std::string prefix = dir + "/parport";
    std::fclose(std::fopen((prefix + "1").c_str(), "w"));  // no ppdev device
    driver::port_access::ParportAccess access(driver::port_access::linux_ppdev_system(), prefix);
    test_support::TestSession s(access);
    const struct {
        uint16_t port;
        std::string screen;
        std::string errors;
    } cases[] = {
        {1,
         "Checking P1U0 as 2764\r\nCANNOT ACCESS EMULATOR ON PORT 1 UNIT 0\r\n"
         "Parallel Port DOES NOT EXIST\a\r\n",
         "zv: " + prefix +
             "0: No such file or directory: load ppdev and parport_pc (sudo modprobe parport_pc ppdev)\n"},
        {2,
         "Checking P2U0 as 2764\r\nCANNOT ACCESS EMULATOR ON PORT 2 UNIT 0\r\n"
         "Parallel Port is NOT OPERATIONAL\a\r\n",
         "zv: " + prefix + "1: not a ppdev device (Inappropriate ioctl for device)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        const int flushes = s.term.flushes;
        std::string errors;
        EXPECT_EQ(opening(s, c.port, errors), c.screen);
        EXPECT_EQ(errors, c.errors);
        // The console's message is out before the line that explains it.
        EXPECT_GT(s.term.flushes, flushes);
    }
}

// The simulated units' missing and busy ports have nothing to add.
TEST(PortFailure, SimulatedPortAddsNothing) {
    test_support::TestSession s;
    ASSERT_TRUE(s.sim.add_faults("noport@1,busy@2").empty());
    for (const uint16_t port : {1, 2}) {
        std::string errors;
        EXPECT_NE(opening(s, port, errors).find("Parallel Port"), std::string::npos);
        EXPECT_EQ(errors, "");
    }
}

}  // namespace
}  // namespace zv::units
