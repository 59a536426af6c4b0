// ZVTRACE end to end: a reader that stops reading never stops the program,
// and the trace ends on a whole line whatever ends it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/timed_run.h"

namespace zv::test_support {
namespace {

// The line shapes the README gives the trace: port and unit in hexadecimal,
// the register, the value as two digits.
const char* const kRegisters[] = {"DATA", "CTRL", "STATUS"};

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// At `at`: `letter` then one or more hex digits and a blank.
bool numbered(const std::string& line, std::size_t& at, char letter) {
    if (at >= line.size() || line[at] != letter) return false;
    const std::size_t digits = ++at;
    while (at < line.size() && is_hex_digit(line[at])) ++at;
    if (at == digits || at >= line.size() || line[at] != ' ') return false;
    ++at;
    return true;
}

bool has_a_shape(const std::string& line) {
    std::size_t at = 0;
    if (!numbered(line, at, 'P') || !numbered(line, at, 'U')) return false;
    for (const char* name : kRegisters) {
        const std::string reg = std::string(name) + " ";
        if (line.compare(at, reg.size(), reg) != 0) continue;
        const std::size_t value = at + reg.size();
        return line.size() == value + 2 && is_hex_digit(line[value]) && is_hex_digit(line[value + 1]);
    }
    return false;
}

// Empty when every line of the trace has one of the shapes and the last
// ends; otherwise the first line that does not.
std::string first_bad_line(const std::string& trace) {
    if (trace.empty()) return "(empty)";
    if (trace.back() != '\n') return "(no line end) " + trace.substr(trace.rfind('\n') + 1);
    for (std::size_t at = 0; at < trace.size();) {
        const std::size_t end = trace.find('\n', at);
        const std::string line = trace.substr(at, end - at);
        if (!has_a_shape(line)) return line;
        at = end + 1;
    }
    return "";
}

// A reader of the trace FIFO, opened before zv opens it, that reads until
// `stop_after` bytes have come (all of them for -1) and then holds the
// FIFO open without reading.
class Reader {
public:
    Reader(const std::string& fifo, long stop_after) : stop_after_(stop_after) {
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd_, 0);
        thread_ = std::thread([this] { run(); });
    }
    ~Reader() {
        done_ = true;
        thread_.join();
        ::close(fd_);
    }
    // Waits until the reader has stopped and the FIFO is full; false after
    // 20 s.
    bool wait_until_full() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int queued = 0;
            if (stopped_ && ioctl(fd_, FIONREAD, &queued) == 0 && queued >= 60000) return true;
            sleep_ms(5);
        }
        return false;
    }
    // Reads what is left and stops: everything the reader got.
    std::string drain() {
        done_ = true;
        thread_.join();
        thread_ = std::thread([] {});
        for (char buffer[4096];;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            got_.append(buffer, static_cast<std::size_t>(n));
        }
        return got_;
    }

private:
    void run() {
        char buffer[4096];
        while (!done_) {
            if (stop_after_ >= 0 && static_cast<long>(got_.size()) >= stop_after_) {
                stopped_ = true;
                sleep_ms(5);
                continue;
            }
            std::size_t want = sizeof buffer;
            if (stop_after_ >= 0) want = std::min(want, static_cast<std::size_t>(stop_after_) - got_.size());
            const ssize_t n = ::read(fd_, buffer, want);
            if (n > 0) got_.append(buffer, static_cast<std::size_t>(n));
            else sleep_ms(1);
        }
    }

    long stop_after_;
    int fd_ = -1;
    std::string got_;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

constexpr char kCancelled[] = "zv: ZVTRACE: cannot write trace (Operation canceled); the trace is incomplete\n";

// The reader stops in the middle of F: the Ctrl-C that comes while the
// trace waits (after a Ctrl-S pause too) gives up the trace, not the fill,
// which completes; the warning comes once, and what the reader got is
// whole lines.
TEST(Trace, CtrlCWhileAStalledReaderHoldsTheTraceGivesUpTheTraceOnly) {
    const struct {
        const char* keys;
        const char* shown;  // between F's first line and its last
    } cases[] = {{"\x03", ""}, {"\x13\x03", "\r[STOPPED]\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        TimedRun run{ZV_BINARY};
        // Past T's accesses (about 230 KB) and well into F's (about 18 MB).
        Reader reader(run.dir + "/trace", 1'000'001);
        run.start({{"ZVTRACE", "trace"}});
        run.type("T27512\nF55\n");
        ASSERT_TRUE(reader.wait_until_full()) << run.screen();
        run.type(c.keys);
        run.type("D0,2\nQN\n");
        EXPECT_EQ(run.finish(), 0);
        const std::string screen = run.screen();
        EXPECT_EQ(screen.substr(screen.find("P1U0>F55")),
                  crlf("P1U0>F55\nFilling 10000 bytes at offset 0 with 55\n") + c.shown +
                      crlf("Fill Completed with no errors\nP1U0>D0,2\n0000: 55 55  UU\nP1U0>QN\n"));
        EXPECT_EQ(run.errors(), kCancelled);
        const std::string got = reader.drain();
        EXPECT_GT(got.size(), 1'000'001u);
        EXPECT_EQ(first_bad_line(got), "");
    }
}

// In scripted mode the trace looks at the script's next key only: keys
// typed ahead are the command line's, and the reader that goes away ends
// the trace, not the fill.
TEST(Trace, AStalledTraceLeavesTheScriptsOtherKeys) {
    TimedRun run{ZV_BINARY};
    auto reader = std::make_unique<Reader>(run.dir + "/trace", 300'000);  // within F
    run.start({{"ZVTRACE", "trace"}});
    run.type("T27512\nF55\n");
    ASSERT_TRUE(reader->wait_until_full()) << run.screen();
    run.type("D0,1\n");
    sleep_ms(300);
    reader.reset();
    run.type("QN\n");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.screen().substr(run.screen().find("P1U0>F55")),
              crlf("P1U0>F55\nFilling 10000 bytes at offset 0 with 55\nFill Completed with no errors\n"
                   "P1U0>D0,1\n0000: 55  U\nP1U0>QN\n"));
    EXPECT_EQ(run.errors(), "zv: ZVTRACE: cannot write trace (Broken pipe); the trace is incomplete\n");
}

// Once the script has ended no key can give the trace up: a reader that
// takes nothing for 10 s is given up, and the run ends.
TEST(Trace, WithTheScriptEndedAStalledReaderIsGivenUpAfterTenSeconds) {
    TimedRun run{ZV_BINARY};
    Reader reader(run.dir + "/trace", 1000);
    run.start({{"ZVTRACE", "trace"}});
    run.type("T27512\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run.finish(30), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(10));
    EXPECT_EQ(run.errors(),
              "zv: ZVTRACE: cannot write trace (nothing was read from it for 10 s); the trace is incomplete\n");
    EXPECT_NE(run.screen().find(crlf("Checking P1U0 as 27512\nP1U0>")), std::string::npos) << run.screen();
}

// A script whose next key is not Ctrl-C cannot give the trace up either:
// the poll looks at that key only. With the keys still open, the reader
// that takes nothing is given up after 10 s, and F and the lines after it
// run.
TEST(Trace, WithAnotherKeyNextAStalledReaderIsGivenUpAfterTenSeconds) {
    TimedRun run{ZV_BINARY};
    Reader reader(run.dir + "/trace", 1'000'001);
    run.start({{"ZVTRACE", "trace"}});
    const auto start = std::chrono::steady_clock::now();
    run.type("T27512\nF55\nD0,1\n");
    bool dumped = false;
    for (int tries = 0; tries < 3 && !dumped; ++tries) dumped = run.wait_for("0000: 55  U\n");
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(dumped) << run.screen();
    EXPECT_GE(waited, std::chrono::seconds(10));
    EXPECT_EQ(run.errors(),
              "zv: ZVTRACE: cannot write trace (nothing was read from it for 10 s); the trace is incomplete\n");
    run.type("QN\n");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_NE(run.screen().find(crlf("Fill Completed with no errors\nP1U0>D0,1\n")), std::string::npos) << run.screen();
}

// Killed in the middle of F, to a file and to a FIFO that is read: the
// trace ends with a line end and every line has a shape of the format.
TEST(Trace, ASignalCutsTheTraceAfterItsLastWholeLine) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "file");
        TimedRun run{ZV_BINARY};
        std::unique_ptr<Reader> reader;
        if (fifo) reader = std::make_unique<Reader>(run.dir + "/trace", -1);
        run.start({{"ZVTRACE", "trace"}, {"ZVSIM", "access@3us"}});
        run.type("T27512\nF55\n");
        // Well into F, at no particular place.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            struct stat info {};
            if (!fifo && stat((run.dir + "/trace").c_str(), &info) == 0 && info.st_size > 500'000) break;
            if (fifo && std::chrono::steady_clock::now() > deadline - std::chrono::milliseconds(18'500)) break;
            sleep_ms(7);
        }
        EXPECT_EQ(run.end_by(SIGTERM), SIGTERM);
        const std::string trace = fifo ? reader->drain() : run.read("trace");
        EXPECT_GT(trace.size(), 235'000u);
        EXPECT_EQ(first_bad_line(trace), "");
    }
}

// A full device: the warning comes once, and the commands go on.
TEST(Trace, AFullDeviceIsWarnedAboutOnce) {
    TimedRun run{ZV_BINARY};
    if (mknod((run.dir + "/trace").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    run.start({{"ZVTRACE", "trace"}});
    run.type("T27512\nF55\nD0,1\nU1\nT2764\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_NE(run.screen().find(crlf("Fill Completed with no errors\nP1U0>D0,1\n0000: 55  U\n")), std::string::npos)
        << run.screen();
    EXPECT_EQ(run.errors(), "zv: ZVTRACE: cannot write trace (No space left on device); the trace is incomplete\n");
}

}  // namespace
}  // namespace zv::test_support
