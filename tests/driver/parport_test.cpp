#include <gtest/gtest.h>

#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/port_access/parport.h"
#include "support/temp_dir.h"

namespace zv::driver::port_access {
namespace {

// Stands in for the kernel: records every call, fails the ones it is told to.
class FakeKernel : public PpdevSystem {
public:
    // The call is logged before the error table is consulted, so a refused open shows up too.
    // Errors are negative errno values; successes hand out descriptors 10, 11 and so on, and
    // closing gives no number back.
    int open(const std::string& path) override {
        calls.push_back("open " + path);
        const auto error = open_errors.find(path);
        if (error != open_errors.end()) return -error->second;
        return next_fd++;
    }
    // A data write of 0x2F on descriptor 10 is logged as "10 PPWDATA 2F". The argument is read for
    // the two write requests alone before logging, since requests such as PPCLAIM carry none.
    // Failing requests are logged as well, but leave the status byte unset.
    int ioctl(int fd, unsigned long request, void* argument) override {
        std::string call = std::to_string(fd) + " " + name(request);
        if (request == PPWDATA || request == PPWCONTROL) {
            char value[4];
            std::snprintf(value, sizeof value, " %02X", *static_cast<unsigned char*>(argument));
            call += value;
        }
        calls.push_back(call);
        const auto error = ioctl_errors.find(request);
        if (error != ioctl_errors.end()) return -error->second;
        if (request == PPRSTATUS) *static_cast<unsigned char*>(argument) = status;
        return 0;
    }
    void close(int fd) override { calls.push_back("close " + std::to_string(fd)); }
    std::vector<std::string> list(const std::string& directory) override {
        return directory == "/proc/sys/dev/parport" ? proc_entries : std::vector<std::string>{};
    }
    bool read(const std::string& path, std::string& text) override {
        const auto file = files.find(path);
        if (file == files.end()) return false;
        text = file->second;
        return true;
    }

    static std::string name(unsigned long request) {
        switch (request) {
            case PPGETMODES: return "PPGETMODES";
            case PPEXCL: return "PPEXCL";
            case PPCLAIM: return "PPCLAIM";
            case PPRELEASE: return "PPRELEASE";
            case PPWDATA: return "PPWDATA";
            case PPWCONTROL: return "PPWCONTROL";
            case PPRSTATUS: return "PPRSTATUS";
        }
        return "other";
    }

    std::vector<std::string> calls;
    std::map<std::string, int> open_errors;
    std::map<unsigned long, int> ioctl_errors;
    std::vector<std::string> proc_entries = {"default", "parport0", "parport1"};
    // The addresses are decimal text: 888 is 0x378 and 632 is 0x278, the numbers the tests pass to
    // open.
    std::map<std::string, std::string> files = {
        {"/proc/sys/dev/parport/parport0/base-addr", "888\t1912\n"},
        {"/proc/sys/dev/parport/parport1/base-addr", "632\t0\n"},
    };
    unsigned char status = 0x78;
    int next_fd = 10;
};

using Calls = std::vector<std::string>;

class ParportTest : public ::testing::Test {
protected:
    platform::NoLockState locks;
    FakeKernel kernel;
};

TEST_F(ParportTest, ClaimsExclusivelyAndMapsRegistersToIoctls) {
    {
        ParportAccess access(kernel);
        ASSERT_EQ(access.open(1), OpenResult::kOk);
        EXPECT_EQ(kernel.calls, (Calls{"open /dev/parport0", "10 PPGETMODES", "10 PPEXCL", "10 PPCLAIM"}));
        kernel.calls.clear();
        access.write({1, 2}, Register::kData, 0x2F);
        access.write({1, 2}, Register::kControl, 0x0B);
        EXPECT_EQ(access.read_status({1, 2}), 0x78);
        access.close(1);
        EXPECT_EQ(kernel.calls,
                  (Calls{"10 PPWDATA 2F", "10 PPWCONTROL 0B", "10 PPRSTATUS", "10 PPRELEASE", "close 10"}));
        kernel.calls.clear();
    }
    EXPECT_TRUE(kernel.calls.empty());  // nothing left to release
}

TEST_F(ParportTest, ControlValuesNeverTurnTheDataLinesAround) {
    ParportAccess access(kernel);
    ASSERT_EQ(access.open(1), OpenResult::kOk);
    kernel.calls.clear();
    for (const uint8_t value : {0x09, 0x0C, 0x2B, 0xFF, 0x20}) access.write({1, 0}, Register::kControl, value);
    EXPECT_EQ(kernel.calls, (Calls{"10 PPWCONTROL 09", "10 PPWCONTROL 0C", "10 PPWCONTROL 0B", "10 PPWCONTROL DF",
                                   "10 PPWCONTROL 00"}));
}

TEST_F(ParportTest, PortNumberOrBaseAddressSelectsTheDevice) {
    struct Case {
        uint16_t port;
        const char* device;  // nullptr: missing, nothing opened
    };
    const Case cases[] = {
        {1, "/dev/parport0"},
        {4, "/dev/parport3"},
        {0x378, "/dev/parport0"},
        {0x278, "/dev/parport1"},
        {0x3BC, nullptr},
        {5, nullptr},
        {0, nullptr},
        {0xFF, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        kernel.calls.clear();
        ParportAccess access(kernel);
        const OpenResult result = access.open(c.port);
        if (!c.device) {
            EXPECT_EQ(result, OpenResult::kMissing);
            for (const std::string& call : kernel.calls) EXPECT_NE(call.rfind("open", 0), 0u) << call;
        } else {
            EXPECT_EQ(result, OpenResult::kOk);
            EXPECT_EQ(kernel.calls.front(), std::string("open ") + c.device);
        }
    }
}

TEST_F(ParportTest, UnitsOnOneDeviceShareOneClaim) {
    ParportAccess access(kernel);
    ASSERT_EQ(access.open(1), OpenResult::kOk);
    ASSERT_EQ(access.open(1), OpenResult::kOk);
    ASSERT_EQ(access.open(0x378), OpenResult::kOk);  // parport0 as well
    EXPECT_EQ(kernel.calls.size(), 4u);
    access.write({0x378, 0}, Register::kData, 0x0F);
    EXPECT_EQ(kernel.calls.back(), "10 PPWDATA 0F");

    kernel.calls.clear();
    access.close(1);
    access.close(0x378);
    EXPECT_TRUE(kernel.calls.empty());
    access.write({0x378, 0}, Register::kData, 0x0F);  // that alias is gone
    EXPECT_TRUE(kernel.calls.empty());
    access.close(1);
    EXPECT_EQ(kernel.calls, (Calls{"10 PPRELEASE", "close 10"}));
}

// Each failure also leaves a line for the operator: the device node tried,
// the system's reason, and what usually puts it right.
TEST_F(ParportTest, FailuresTellMissingFromUnavailable) {
    struct Case {
        const char* what;
        int open_error;
        unsigned long request;
        int ioctl_error;
        OpenResult result;
        Calls calls;
        std::string failure;
    };
    const std::string modules = ": load ppdev and parport_pc (sudo modprobe parport_pc ppdev)";
    const std::string lp = ": lp or another driver holds it (sudo rmmod lp)";
    const Case cases[] = {
        {"no device node",
         ENOENT,
         0,
         0,
         OpenResult::kMissing,
         {"open /dev/parport0"},
         "/dev/parport0: No such file or directory" + modules},
        {"no such minor",
         ENXIO,
         0,
         0,
         OpenResult::kMissing,
         {"open /dev/parport0"},
         "/dev/parport0: No such device or address" + modules},
        {"not in the lp group",
         EACCES,
         0,
         0,
         OpenResult::kUnavailable,
         {"open /dev/parport0"},
         "/dev/parport0: Permission denied: join its group, usually lp (sudo usermod -aG lp $USER, then log in again)"},
        {"not allowed to open it",
         EPERM,
         0,
         0,
         OpenResult::kUnavailable,
         {"open /dev/parport0"},
         "/dev/parport0: Operation not permitted: join its group, usually lp (sudo usermod -aG lp $USER, then log in "
         "again)"},
        {"node of a driver not loaded",
         ENODEV,
         0,
         0,
         OpenResult::kMissing,
         {"open /dev/parport0"},
         "/dev/parport0: No such device" + modules},
        {"open fails otherwise",
         EIO,
         0,
         0,
         OpenResult::kUnavailable,
         {"open /dev/parport0"},
         "/dev/parport0: Input/output error"},
        {"node without a port",
         0,
         PPGETMODES,
         ENODEV,
         OpenResult::kMissing,
         {"open /dev/parport0", "10 PPGETMODES", "close 10"},
         "/dev/parport0: No such device" + modules},
        {"exclusive refused",
         0,
         PPEXCL,
         EINVAL,
         OpenResult::kUnavailable,
         {"open /dev/parport0", "10 PPGETMODES", "10 PPEXCL", "close 10"},
         "/dev/parport0: cannot claim the port (Invalid argument)" + lp},
        {"lp holds the port",
         0,
         PPCLAIM,
         ENXIO,
         OpenResult::kUnavailable,
         {"open /dev/parport0", "10 PPGETMODES", "10 PPEXCL", "10 PPCLAIM", "close 10"},
         "/dev/parport0: cannot claim the port (No such device or address)" + lp},
        {"port gone before the claim",
         0,
         PPCLAIM,
         ENODEV,
         OpenResult::kUnavailable,
         {"open /dev/parport0", "10 PPGETMODES", "10 PPEXCL", "10 PPCLAIM", "close 10"},
         "/dev/parport0: No such device" + modules},
        {"no ppdev device",
         0,
         PPEXCL,
         ENOTTY,
         OpenResult::kUnavailable,
         {"open /dev/parport0", "10 PPGETMODES", "10 PPEXCL", "close 10"},
         "/dev/parport0: not a ppdev device (Inappropriate ioctl for device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeKernel failing;
        if (c.open_error) failing.open_errors["/dev/parport0"] = c.open_error;
        if (c.ioctl_error) failing.ioctl_errors[c.request] = c.ioctl_error;
        ParportAccess access(failing);
        EXPECT_EQ(access.open(1), c.result);
        EXPECT_EQ(access.open_failure(), c.failure);
        access.write({1, 0}, Register::kData, 0);  // dropped: nothing is open
        access.close(1);
        EXPECT_EQ(failing.calls, c.calls);
        // The next open that works leaves nothing to tell.
        failing.open_errors.clear();
        failing.ioctl_errors.clear();
        ASSERT_EQ(access.open(1), OpenResult::kOk);
        EXPECT_EQ(access.open_failure(), "");
        access.close(1);
    }
}

// A base address the kernel does not list names where it was looked for;
// a port number that is neither 1-4 nor a base address (100h and above)
// has nothing to add.
TEST_F(ParportTest, UnlistedBaseAddressSaysWhereItWasLookedFor) {
    const std::string where = " in /proc/sys/dev/parport: load ppdev and parport_pc (sudo modprobe parport_pc ppdev)";
    const struct {
        uint16_t port;
        std::string failure;
    } cases[] = {
        {0x3BC, "no port has base address 3BC" + where},
        {0x100, "no port has base address 100" + where},  // the lowest base address
        {0xFF, ""},                                       // the highest number that is none
        {5, ""},
    };
    ParportAccess access(kernel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(access.open(c.port), OpenResult::kMissing);
        EXPECT_EQ(access.open_failure(), c.failure);
    }
}

// The kernel's own answers, on device nodes a test makes in a directory of
// its own: none there, a plain file, a directory.
TEST_F(ParportTest, RealSystemOnNodesInATemporaryDirectory) {
    const test_support::TempDir temp("zv-parport");
    const std::string& dir = temp.path();
    const std::string prefix = dir + "/parport";
    std::fclose(std::fopen((prefix + "1").c_str(), "w"));
    ASSERT_EQ(mkdir((prefix + "2").c_str(), 0700), 0);
    const struct {
        uint16_t port;
        OpenResult result;
        std::string failure;
    } cases[] = {
        {1, OpenResult::kMissing,
         prefix + "0: No such file or directory: load ppdev and parport_pc (sudo modprobe parport_pc ppdev)"},
        {2, OpenResult::kUnavailable, prefix + "1: not a ppdev device (Inappropriate ioctl for device)"},
        {3, OpenResult::kUnavailable, prefix + "2: Is a directory"},
    };
    ParportAccess access(linux_ppdev_system(), prefix);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(access.open(c.port), c.result);
        EXPECT_EQ(access.open_failure(), c.failure);
    }
    // The driver keeps the line of an attach that failed at its port, and
    // drops it at the next attach.
    Driver driver(access, locks);
    EXPECT_EQ(driver.attach(1, 0, 0x0400), nullptr);
    EXPECT_EQ(driver.attach_failure(), cases[0].failure);
    EXPECT_EQ(driver.attach(2, 0, 0x0400), nullptr);
    EXPECT_EQ(driver.attach_failure(), cases[1].failure);
}

// The test closes neither port, so the calls come from the destructor of ParportAccess. The log is
// cleared inside the block, before that runs; each port is released before its descriptor is
// closed.
TEST_F(ParportTest, EndOfProgramReleasesWhatIsStillClaimed) {
    {
        ParportAccess access(kernel);
        access.open(1);
        access.open(2);
        kernel.calls.clear();
    }
    EXPECT_EQ(kernel.calls, (Calls{"10 PPRELEASE", "close 10", "11 PPRELEASE", "close 11"}));
}

TEST_F(ParportTest, DriverStatusCodesFollowTheKernelsAnswer) {
    for (const auto& [error, status] : {std::pair{ENOENT, kStatusPortMissing}, std::pair{EACCES, kStatusPortUnusable},
                                        std::pair{EBUSY, kStatusPortUnusable}}) {
        FakeKernel failing;
        failing.open_errors["/dev/parport0"] = error;
        ParportAccess access(failing);
        Driver driver(access, locks);
        EXPECT_EQ(driver.attach(1, 0, 0x0400), nullptr);
        EXPECT_EQ(driver.status(), status);
    }

    ParportAccess access(kernel);
    Driver driver(access, locks);
    UnitHandle* h = driver.attach(1, 0, 0x0400);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(kernel.calls[4], "10 PPWCONTROL 09");
    EXPECT_EQ(kernel.calls[5], "10 PPWDATA 0F");
    kernel.calls.clear();
    driver.detach(h);
    EXPECT_EQ(kernel.calls, (Calls{"10 PPRELEASE", "close 10"}));
}

// The status lines are read but never looked at: whether a unit answers,
// none is there (lines floating high or held low), the driver works on its
// own image. A unit always attaches with delays of 2 and passes its check,
// a verified write always takes, and a read gives back what was written.
TEST_F(ParportTest, NothingTheStatusLinesReturnIsUsed) {
    for (const unsigned char status : {0x00, 0x78, 0xFF}) {
        SCOPED_TRACE(status);
        FakeKernel port;
        port.status = status;
        ParportAccess access(port);
        Driver driver(access, locks);
        UnitHandle* h = driver.attach(1, 0, 0x2000);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->RDelay, 2);
        EXPECT_EQ(h->LDelay, 2);

        // The check writes its patterns into five blocks, named by the high
        // address bytes latched.
        port.calls.clear();
        EXPECT_EQ(driver.unit_memory_check(h), 1);
        std::set<std::string> high;
        // Control 0x0D latches the byte on the data lines, so the entry before it is the one
        // wanted; starting at 1 keeps i - 1 in range. The set folds repeated visits to a block
        // together. Values such as 0xCC exceed 0x1F, the top high byte of a 0x2000 unit, because
        // addresses are latched unreduced.
        for (std::size_t i = 1; i < port.calls.size(); ++i)
            if (port.calls[i] == "10 PPWCONTROL 0D") high.insert(port.calls[i - 1]);
        EXPECT_EQ(high, (std::set<std::string>{"10 PPWDATA 00", "10 PPWDATA 33", "10 PPWDATA 66", "10 PPWDATA 99",
                                               "10 PPWDATA CC"}));

        port.calls.clear();
        const uint8_t bytes[] = {0x12, 0x34, 0x56};
        const WriteResult written = driver.verified_write(h, 0x2000, 0x0100, bytes, 3);
        EXPECT_TRUE(written.ok);
        EXPECT_EQ(written.corrected.value, 0u);
        EXPECT_NE(std::find(port.calls.begin(), port.calls.end(), "10 PPRSTATUS"), port.calls.end());
        // Reads one byte more than was written: the fourth comes back as 0xFF, not as the 0 that
        // back starts with.
        uint8_t back[4] = {};
        driver.block_read(h, back, 0x0100, 4);
        EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0xFF}));
        driver.detach(h);
    }
}

}  // namespace
}  // namespace zv::driver::port_access
