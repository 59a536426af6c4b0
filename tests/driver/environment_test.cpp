// The trace format and the choice of backend from ZVIO, ZVSIM and ZVTRACE.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/port_access/from_environment.h"
#include "driver/port_access/parport.h"
#include "driver/port_access/simulated.h"
#include "driver/port_access/trace.h"
#include "driver/recording_access.h"
#include "support/temp_dir.h"

namespace zv::driver::port_access {
namespace {

// A file that cannot be opened gives an empty list, not an error, so callers compare contents or
// check the size before indexing.
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A file name in the temporary directory, removed again at the end.
class TempFile {
public:
    TempFile() {
        // mkstemp writes the chosen name over the X's, so this has to be a writable array. It also
        // creates the file; only the name is kept, and the descriptor is closed.
        char name[] = "/tmp/zv_trace_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) ::close(fd);
        path = name;
    }
    // The result is ignored because a test may have removed the file itself.
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

TEST(TraceAccess, OneLinePerRegisterAccessInHexadecimal) {
    TempFile file;
    auto inner = std::make_unique<testing::RecordingAccess>();
    testing::RecordingAccess& recording = *inner;
    recording.status_value = 0x7F;
    {
        auto lines = std::make_unique<platform::LineFile>();
        std::string why;
        ASSERT_TRUE(lines->open(file.path.c_str(), why)) << why;
        TraceAccess trace(std::move(inner), std::move(lines), file.path);
        EXPECT_EQ(trace.open(0x378), OpenResult::kOk);
        trace.write({1, 0}, Register::kData, 0x0F);
        trace.write({0x378, 3}, Register::kControl, 0x0B);
        EXPECT_EQ(trace.read_status({0x2BC, 1}), 0x7F);
        trace.close(0x378);
        EXPECT_EQ(recording.events.size(), 3u);
        EXPECT_EQ(recording.opened, std::vector<uint16_t>{0x378});
        EXPECT_EQ(recording.closed, std::vector<uint16_t>{0x378});
    }
    EXPECT_EQ(lines_of(file.path), (std::vector<std::string>{"P1 U0 DATA 0F", "P378 U3 CTRL 0B", "P2BC U1 STATUS 7F"}));
}

// Sets the three variables for one test and puts back what was there.
class Environment : public ::testing::Test {
protected:
    Environment() {
        for (const char* name : kNames) {
            const char* value = getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~Environment() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
            else unsetenv(kNames[i]);
        }
    }
    static constexpr const char* kNames[] = {"ZVIO", "ZVSIM", "ZVTRACE"};

private:
    // In the order of kNames; the destructor pairs the two by index.
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(Environment, ChoosesTheBackendAndRefusesAnUnknownOne) {
    struct Case {
        const char* zvio;
        Backend backend;
        std::size_t notices;  // unset or empty: the units are said to be simulated
    };
    for (const Case c : {Case{nullptr, Backend::kSimulatedByDefault, 1}, Case{"", Backend::kSimulatedByDefault, 1},
                         Case{"sim", Backend::kSimulated, 0}, Case{"SIM", Backend::kSimulated, 0},
                         Case{"parport", Backend::kParport, 0}, Case{"lpt", Backend::kUnknown, 0},
                         Case{"parport ", Backend::kUnknown, 0}}) {
        SCOPED_TRACE(c.zvio ? c.zvio : "(unset)");
        if (c.zvio) setenv("ZVIO", c.zvio, 1);
        else unsetenv("ZVIO");
        EXPECT_EQ(backend_from_environment(), c.backend);
        PortSetup setup = from_environment();
        std::unique_ptr<PortAccess>& access = setup.access;
        const bool parport = c.backend == Backend::kParport;
        const bool unknown = c.backend == Backend::kUnknown;
        EXPECT_EQ(dynamic_cast<ParportAccess*>(access.get()) != nullptr, parport);
        EXPECT_EQ(dynamic_cast<SimulatedAccess*>(access.get()) != nullptr, !parport && !unknown);
        EXPECT_EQ(setup.notices.size(), c.notices);
        EXPECT_EQ(setup.error.empty(), !unknown) << setup.error;
        EXPECT_EQ(backend_error(), setup.error);
        if (unknown) {
            EXPECT_EQ(setup.error, "ZVIO=" + std::string(c.zvio) + " is not known; use sim or parport");
        }
        if (c.notices) {
            EXPECT_NE(setup.notices[0].find("ZVIO=parport"), std::string::npos) << setup.notices[0];
        }
    }
}

TEST_F(Environment, UnreadableFaultEntriesStopTheRunAndGoodOnesApply) {
    setenv("ZVIO", "sim", 1);
    setenv("ZVSIM", "noport@2,stuck@P1U9:0,zap", 1);
    PortSetup refused = from_environment();
    EXPECT_EQ(refused.access, nullptr);
    EXPECT_EQ(refused.error, std::string("ZVSIM: cannot read \"stuck@P1U9:0\", \"zap\" (entries are ") + kFaultEntries +
                                 ", numbers in hexadecimal)");

    setenv("ZVSIM", "noport@2, busy@3", 1);
    PortSetup sim = from_environment();
    ASSERT_NE(sim.access, nullptr);
    EXPECT_TRUE(sim.error.empty());
    EXPECT_TRUE(sim.notices.empty());
    EXPECT_EQ(sim.access->open(2), OpenResult::kMissing);
    EXPECT_EQ(sim.access->open(3), OpenResult::kUnavailable);
    EXPECT_EQ(sim.access->open(1), OpenResult::kOk);

    // Faults mean nothing to real ports, readable or not: a notice only.
    setenv("ZVSIM", "zap", 1);
    setenv("ZVIO", "parport", 1);
    PortSetup real = from_environment();
    EXPECT_NE(real.access, nullptr);
    EXPECT_EQ(real.faults, nullptr);
    ASSERT_EQ(real.notices.size(), 1u);
    EXPECT_NE(real.notices[0].find("ZVSIM is ignored"), std::string::npos);
}

// A refused run leaves no trace file behind.
TEST_F(Environment, RefusedSettingsOpenNoTrace) {
    TempFile file;
    // TempFile has created the file, so it is removed first; otherwise its existence would prove
    // nothing.
    std::remove(file.path.c_str());
    setenv("ZVTRACE", file.path.c_str(), 1);
    // Each pair has a single fault: an unknown backend with no fault entries, then a good backend
    // with an unreadable entry.
    for (auto [zvio, zvsim] : {std::pair{"lpt", ""}, std::pair{"sim", "zap"}}) {
        setenv("ZVIO", zvio, 1);
        setenv("ZVSIM", zvsim, 1);
        EXPECT_FALSE(from_environment().error.empty());
        // This is the POSIX access call, where a nonzero result for F_OK means that the file is
        // not there.
        EXPECT_NE(access(file.path.c_str(), F_OK), 0) << zvio;
    }
}

TEST_F(Environment, TraceIsAppendedOrReportedWhenTheFileCannotBeWritten) {
    setenv("ZVIO", "sim", 1);
    setenv("ZVTRACE", "/nonexistent-directory/trace.txt", 1);
    PortSetup untraced = from_environment();
    ASSERT_EQ(untraced.notices.size(), 1u);
    EXPECT_EQ(untraced.notices[0],
              "ZVTRACE: cannot open /nonexistent-directory/trace.txt for appending (No such file or directory); "
              "no trace is written");
    std::unique_ptr<PortAccess> access = std::move(untraced.access);
    EXPECT_NE(dynamic_cast<SimulatedAccess*>(access.get()), nullptr);

    TempFile file;
    { std::ofstream(file.path) << "earlier run\n"; }
    setenv("ZVTRACE", file.path.c_str(), 1);
    PortSetup traced = from_environment();
    access = std::move(traced.access);
    EXPECT_TRUE(traced.notices.empty());
    {
        platform::NoLockState locks;
        Driver driver(*access, locks, traced.faults);
        UnitHandle* h = driver.attach(1, 1, 0x0400);
        const uint8_t byte = 0x42;
        driver.block_write(h, 0x0010, &byte, 1);
    }
    access.reset();
    const std::vector<std::string> lines = lines_of(file.path);
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 6),
              (std::vector<std::string>{"P1 U1 CTRL 09", "P1 U1 DATA 1F", "P1 U1 CTRL 0B", "P1 U1 CTRL 09",
                                        "P1 U1 DATA 15"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "P1 U1 STATUS 7F"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "P1 U1 DATA 42"), lines.end());
    EXPECT_EQ(lines.back(), "P1 U1 CTRL 0C");
}

// A FIFO that nobody reads is said at once, not waited on for ever; one that
// is read takes the trace.
TEST_F(Environment, TraceIntoAFifoNeverWaits) {
    const test_support::TempDir temp("zv_fifo");
    const std::string fifo = temp / "trace";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("ZVIO", "sim", 1);
    setenv("ZVTRACE", fifo.c_str(), 1);
    alarm(10);  // a hang ends the test run rather than stalling it
    PortSetup unread = from_environment();
    ASSERT_EQ(unread.notices.size(), 1u);
    EXPECT_EQ(unread.notices[0],
              "ZVTRACE: cannot open " + fifo + " for appending (a FIFO that nobody reads); no trace is written");

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    PortSetup read = from_environment();
    EXPECT_TRUE(read.notices.empty());
    read.access->write({1, 0}, Register::kData, 0x5A);
    read.access.reset();
    char got[64] = {};
    EXPECT_EQ(std::string(got, static_cast<std::size_t>(::read(reader, got, sizeof got))), "P1 U0 DATA 5A\n");
    alarm(0);
    close(reader);
}

// A device that takes nothing: one warning however often the trace fails,
// rather than a trace that ends short without a word.
TEST_F(Environment, UnwritableTraceWarnsOnce) {
    setenv("ZVIO", "sim", 1);
    setenv("ZVTRACE", "/dev/full", 1);
    PortSetup setup = from_environment();
    EXPECT_TRUE(setup.notices.empty());
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 2000; ++i) setup.access->write({1, 0}, Register::kControl, 0x0B);
    setup.access->close(1);
    setup.access->close(1);
    setup.access.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zv: ZVTRACE: cannot write /dev/full (No space left on device); the trace is incomplete\n");
}

}  // namespace
}  // namespace zv::driver::port_access
