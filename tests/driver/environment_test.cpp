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

namespace zv::driver::port_access {
namespace {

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
        char name[] = "/tmp/zv_trace_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) ::close(fd);
        path = name;
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

TEST(TraceAccess, OneLinePerRegisterAccessInHexadecimal) {
    TempFile file;
    auto inner = std::make_unique<testing::RecordingAccess>();
    testing::RecordingAccess& recording = *inner;
    recording.status_value = 0x7F;
    {
        TraceAccess trace(std::move(inner), std::fopen(file.path.c_str(), "a"), file.path);
        EXPECT_EQ(trace.open(0x378), OpenResult::ok);
        trace.write({1, 0}, Register::data, 0x0F);
        trace.write({0x378, 3}, Register::control, 0x0B);
        EXPECT_EQ(trace.read_status({0x2BC, 1}), 0x7F);
        trace.close(0x378);
        EXPECT_EQ(recording.events.size(), 3u);
        EXPECT_EQ(recording.opened, std::vector<uint16_t>{0x378});
        EXPECT_EQ(recording.closed, std::vector<uint16_t>{0x378});
    }
    EXPECT_EQ(lines_of(file.path),
              (std::vector<std::string>{"P1 U0 DATA 0F", "P378 U3 CTRL 0B", "P2BC U1 STATUS 7F"}));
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
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    static constexpr const char* kNames[] = {"ZVIO", "ZVSIM", "ZVTRACE"};
    std::vector<std::string> warnings;

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(Environment, ChoosesTheBackendAndFallsBackToTheSimulator) {
    struct Case {
        const char* zvio;
        bool parport;
        std::size_t warnings;
    };
    for (const Case c : {Case{nullptr, false, 0}, Case{"", false, 0}, Case{"sim", false, 0},
                         Case{"SIM", false, 0}, Case{"parport", true, 0}, Case{"lpt", false, 1}}) {
        SCOPED_TRACE(c.zvio ? c.zvio : "(unset)");
        if (c.zvio) setenv("ZVIO", c.zvio, 1);
        warnings.clear();
        PortSetup setup = from_environment(warnings);
        std::unique_ptr<PortAccess>& access = setup.access;
        EXPECT_EQ(dynamic_cast<ParportAccess*>(access.get()) != nullptr, c.parport);
        EXPECT_EQ(dynamic_cast<SimulatedAccess*>(access.get()) != nullptr, !c.parport);
        ASSERT_EQ(warnings.size(), c.warnings);
        if (c.warnings) {
            EXPECT_NE(warnings[0].find("ZVIO=lpt"), std::string::npos) << warnings[0];
        }
    }
}

TEST_F(Environment, BadFaultEntriesAreReportedOnceAndTheRestApplies) {
    setenv("ZVSIM", "noport@2,stuck@P1U9:0,zap", 1);
    std::unique_ptr<PortAccess> access = from_environment(warnings).access;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("ZVSIM"), std::string::npos);
    EXPECT_NE(warnings[0].find("\"stuck@P1U9:0\", \"zap\""), std::string::npos) << warnings[0];
    EXPECT_EQ(access->open(2), OpenResult::missing);
    EXPECT_EQ(access->open(1), OpenResult::ok);

    warnings.clear();
    setenv("ZVIO", "parport", 1);
    PortSetup real = from_environment(warnings);
    EXPECT_EQ(real.faults, nullptr);
    ASSERT_EQ(warnings.size(), 1u);  // faults mean nothing to real ports
    EXPECT_NE(warnings[0].find("ZVSIM is ignored"), std::string::npos);
}

TEST_F(Environment, TraceIsAppendedOrReportedWhenTheFileCannotBeWritten) {
    setenv("ZVTRACE", "/nonexistent-directory/trace.txt", 1);
    std::unique_ptr<PortAccess> access = from_environment(warnings).access;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("ZVTRACE"), std::string::npos);
    EXPECT_NE(warnings[0].find("/nonexistent-directory/trace.txt"), std::string::npos);
    EXPECT_NE(dynamic_cast<SimulatedAccess*>(access.get()), nullptr);

    TempFile file;
    { std::ofstream(file.path) << "earlier run\n"; }
    setenv("ZVTRACE", file.path.c_str(), 1);
    warnings.clear();
    PortSetup traced = from_environment(warnings);
    access = std::move(traced.access);
    EXPECT_TRUE(warnings.empty());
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
              (std::vector<std::string>{"P1 U1 CTRL 09", "P1 U1 DATA 1F", "P1 U1 CTRL 0B",
                                        "P1 U1 CTRL 09", "P1 U1 DATA 15"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "P1 U1 STATUS 7F"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "P1 U1 DATA 42"), lines.end());
    EXPECT_EQ(lines.back(), "P1 U1 CTRL 0C");
}

// No open of the trace waits, and a trace that cannot be written says so,
// once, rather than ending short without a word.
TEST_F(Environment, TraceNeverWaitsAndWarnsOnceWhenItCannotBeWritten) {
    char dir_template[] = "/tmp/zv_trace_dir_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string fifo = std::string(dir_template) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("ZVTRACE", fifo.c_str(), 1);
    alarm(10);  // an open that waits for a reader ends the test here

    // No reader: going on without a trace.
    std::unique_ptr<PortAccess> access = from_environment(warnings).access;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("ZVTRACE: cannot open " + fifo), std::string::npos) << warnings[0];
    EXPECT_NE(dynamic_cast<SimulatedAccess*>(access.get()), nullptr);

    // A reader gets the trace.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    warnings.clear();
    access = from_environment(warnings).access;
    EXPECT_TRUE(warnings.empty());
    ASSERT_NE(dynamic_cast<TraceAccess*>(access.get()), nullptr);
    access->write({1, 0}, Register::data, 0x0F);
    access->close(1);
    char got[32] = {};
    EXPECT_EQ(::read(reader, got, sizeof got - 1), 14);
    EXPECT_STREQ(got, "P1 U0 DATA 0F\n");
    access.reset();
    ::close(reader);
    alarm(0);
    std::filesystem::remove_all(dir_template);

    // A device that takes nothing: one warning however often it fails.
    setenv("ZVTRACE", "/dev/full", 1);
    warnings.clear();
    access = from_environment(warnings).access;
    EXPECT_TRUE(warnings.empty());
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 2000; ++i) access->write({1, 0}, Register::control, 0x0B);
    access->close(1);
    access->close(1);
    access.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zv: ZVTRACE: cannot write /dev/full (No space left on device); the trace is incomplete\n");
}

}  // namespace
}  // namespace zv::driver::port_access
