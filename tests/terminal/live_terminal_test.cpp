// The program with its keys from a pseudo-terminal, on simulated units as
// slow as a real port (3 us an access), its screen the same terminal or a
// pipe (zv | tee log): what a command prints is out before its work, Ctrl-C
// stops a fill or load within a piece of a small device, the count it
// reports is what the port trace shows written whole, the progress line
// moves, and a load whose end record has been read is never also
// cancelled.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/intel_hex.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace zv::live {
namespace {

using test_support::intel_hex;

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 256);
    return s;
}

// One run of zv /n in `dir`: its standard input is a pseudo-terminal, its
// standard output that terminal or a pipe. Everything it writes is kept
// with the time each piece came.
class LiveRun {
public:
    LiveRun(const std::string& dir, bool piped, const std::string& trace = "") {
        winsize ws{};
        ws.ws_row = 40;
        ws.ws_col = 100;
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        int out[2] = {-1, -1};
        if (piped && pipe2(out, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe failed";
        test_support::Launch launch{
            .program = ZV_BINARY,
            .args = {"/n"},
            .dir = dir,
            .env = {{"HOME", dir}, {"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"ZVSIM", "access@3us"}},
            .terminal_on_input = true};
        if (!trace.empty()) launch.env.emplace_back("ZVTRACE", trace);
        child_ = std::make_unique<test_support::Child>(launch, slave_, piped ? out[1] : slave_, -1);
        close(slave_);
        slave_ = -1;
        if (piped) {
            close(out[1]);
            screen_ = out[0];
        } else {
            screen_ = master_;
        }
    }

    ~LiveRun() {
        child_.reset();
        if (screen_ != master_ && screen_ >= 0) close(screen_);
        if (master_ >= 0) close(master_);
    }

    // Types the keys; returns when they were written.
    long long type(const std::string& keys) {
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "type";
        return now_ms();
    }

    // The time `text` was first all there, found at or after `from`; -1 when
    // it does not come within `limit_ms`. `from` moves past it.
    long long wait_for(const std::string& text, std::size_t& from, int limit_ms = 10000) {
        const long long deadline = now_ms() + limit_ms;
        for (;;) {
            const std::size_t at = output.find(text, from);
            if (at != std::string::npos) {
                from = at + text.size();
                return arrived_at(from);
            }
            const long long left = deadline - now_ms();
            if (left <= 0 || !read_some(static_cast<int>(left))) return -1;
        }
    }

    // Waits for the run to end, reading what it writes; its exit status, or
    // -1 when it does not end within 10 s.
    int wait_exit() {
        const long long deadline = now_ms() + 10000;
        while (now_ms() < deadline) {
            if (const auto end = child_->ended()) {
                while (read_some(50)) {
                }
                return end->signal == 0 ? end->exit_status : -1;
            }
            read_some(20);
        }
        return -1;
    }

    std::string output;

private:
    // Reads what has come within `wait_ms`; false when nothing came.
    bool read_some(int wait_ms) {
        pollfd pfd[2] = {{screen_, POLLIN, 0}, {screen_ == master_ ? -1 : master_, POLLIN, 0}};
        if (poll(pfd, 2, wait_ms) <= 0) return false;
        bool got = false;
        char buf[65536];
        if (pfd[0].revents) {
            const ssize_t n = read(screen_, buf, sizeof buf);
            if (n > 0) {
                output.append(buf, static_cast<std::size_t>(n));
                arrivals_.push_back({output.size(), now_ms()});
                got = true;
            }
        }
        // Whatever reaches the terminal when the screen is a pipe is let go.
        if (pfd[1].revents && read(master_, buf, sizeof buf) > 0) got = true;
        return got;
    }

    long long arrived_at(std::size_t end) const {
        for (const auto& [size, at] : arrivals_)
            if (size >= end) return at;
        return -1;
    }

    int master_ = -1;
    int slave_ = -1;
    int screen_ = -1;
    std::unique_ptr<test_support::Child> child_;
    std::vector<std::pair<std::size_t, long long>> arrivals_;
};

class LiveTerminal : public test_support::TempDirTest {};

// What a command prints is on the screen within 100 ms of Enter (a wide
// margin: it is a few ms), before the seconds its work takes on a 2764 at
// the slow port, on the terminal and through a pipe alike. The long ones
// are then cancelled.
void headers_show_before_the_work(const std::string& dir, bool piped) {
    std::ofstream(dir + "/fw.bin", std::ios::binary) << pattern(0x2000);
    std::ofstream(dir + "/fw.hex", std::ios::binary) << intel_hex(pattern(0x2000));
    LiveRun run(dir, piped);
    std::size_t at = 0;
    ASSERT_GE(run.wait_for("P1U0>", at), 0) << run.output;
    const struct {
        const char* keys;
        const char* header;
        bool cancel;
    } rows[] = {
        {"T2764", "Checking P1U0 as 2764", false},
        {"F44", "Filling 2000 bytes at offset 0 with 44", true},
        {"Lfw.bin", "Binary-File Load of 2000 bytes from offset 0 to offset 0", true},
        {"Lfw.hex", "Hex-File Load of all bytes from offset 0 to offset 0", true},
        {"S", "Computing Checksum of 0000 - 1FFF", false},
        {"Wout.bin,0,2000,Y", "Writing 2000 bytes to file", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        run.type(row.keys);
        // The echo, of which a terminal's has the cursor's sequences between
        // the characters.
        const std::string keys = row.keys;
        ASSERT_GE(run.wait_for(piped ? keys : keys.substr(keys.size() - 1), at), 0) << run.output;
        const long long enter = run.type("\r");
        const long long shown = run.wait_for(row.header, at);
        ASSERT_GE(shown, 0) << run.output;
        EXPECT_LE(shown - enter, 100) << "the header came after " << shown - enter << " ms";
        if (row.cancel) run.type("\x03");
        ASSERT_GE(run.wait_for("P1U0>", at), 0) << run.output;
    }
    run.type("QN\r");
    EXPECT_EQ(run.wait_exit(), 0);
}

TEST_F(LiveTerminal, HeadersShowBeforeTheWork) { headers_show_before_the_work(dir, false); }

TEST_F(LiveTerminal, HeadersShowBeforeTheWorkThroughAPipe) { headers_show_before_the_work(dir, true); }

// The port trace of a run, read once it has ended, as its sequences (each
// ends with the control lines idle, 0C): the bytes each write sequence
// stored, and the bytes each read-back read (one opens with the read
// command, 07; a byte read is two status reads).
struct Trace {
    std::vector<std::size_t> writes;
    std::vector<std::size_t> read_backs;
};

Trace read_trace(const std::string& path) {
    Trace t;
    std::ifstream in(path);
    std::string line, last_data;
    std::size_t statuses = 0, stores = 0;
    bool reading = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string port, unit, reg, value;
        fields >> port >> unit >> reg >> value;
        if (reg == "DATA") {
            last_data = value;
        } else if (reg == "STATUS") {
            ++statuses;
        } else if (reg == "CTRL" && value == "08") {
            ++stores;
        } else if (reg == "CTRL" && value == "0B" && last_data == "07") {
            reading = true;
        } else if (reg == "CTRL" && value == "0C") {
            if (reading) t.read_backs.push_back(statuses / 2);
            else if (stores > 0) t.writes.push_back(stores);
            reading = false;
            statuses = stores = 0;
        }
    }
    return t;
}

// Ctrl-C 0.3 s after Enter (or later) in F and L: cancelled, with the prompt
// back within 1 s. The count reported is of the pieces the trace shows
// written and read back whole in every copy: a 2764's piece is eight passes
// of 8 KB, a 2708's 64 of 1 KB, a 27256's two of 8 KB. Never "Load
// Completed" beside the cancel.
TEST_F(LiveTerminal, CtrlCStopsAPieceWithinItsPasses) {
    std::ofstream(dir + "/fw.bin", std::ios::binary) << pattern(0x8000);
    std::ofstream(dir + "/fw.hex", std::ios::binary) << intel_hex(pattern(0x2000));
    std::ofstream(dir + "/small.hex", std::ios::binary) << intel_hex(pattern(0x400));
    const struct {
        const char* type;
        const char* keys;
        int ctrl_c_ms;
        uint32_t pass;    // bytes
        uint32_t passes;  // a piece's
        const char* incomplete;
    } rows[] = {
        {"2764", "F0", 300, 0x2000, 8, "Fill Incomplete "},
        {"2708", "F0", 300, 0x400, 64, "Fill Incomplete "},
        {"2764", "Lfw.bin,,2000", 300, 0x2000, 8, "Load Incomplete "},
        {"2708", "Lfw.bin,,400", 300, 0x400, 64, "Load Incomplete "},
        // Records gather into blocks of 511 (1FF0 bytes) and the rest.
        {"2764", "Lfw.hex", 300, 0x1FF0, 8, "Load Incomplete "},
        {"2708", "Lsmall.hex", 300, 0x400, 64, "Load Incomplete "},
        // The second piece cut in its first pass: the first one counts.
        {"27256", "F0", 1200, 0x2000, 2, "Fill Incomplete "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.keys);
        const std::string trace = dir + "/trace";
        std::filesystem::remove(trace);
        uint32_t reported = 0;
        {
            LiveRun run(dir, false, trace);
            std::size_t at = 0;
            ASSERT_GE(run.wait_for("P1U0>", at), 0) << run.output;
            run.type(std::string("T") + row.type + "\r");
            ASSERT_GE(run.wait_for("P1U0>", at), 0) << run.output;
            run.type(std::string(row.keys) + "\r");
            usleep(static_cast<useconds_t>(row.ctrl_c_ms) * 1000);
            const long long ctrl_c = run.type("\x03");
            ASSERT_GE(run.wait_for("[CANCELLED]", at), 0) << run.output;
            std::size_t count_at = at;
            ASSERT_GE(run.wait_for(row.incomplete, count_at), 0) << run.output;
            const long long prompt = run.wait_for("P1U0>", at);
            ASSERT_GE(prompt, 0) << run.output;
            EXPECT_LE(prompt - ctrl_c, 1000) << "the prompt came " << prompt - ctrl_c << " ms after Ctrl-C";
            reported = static_cast<uint32_t>(std::strtoul(run.output.c_str() + count_at, nullptr, 16));
            EXPECT_EQ(run.output.find("Completed"), std::string::npos) << run.output;
            run.type("QN\r");
            EXPECT_EQ(run.wait_exit(), 0);
        }
        // The passes of the command (T's check writes blocks of 16 bytes).
        const Trace t = read_trace(trace);
        std::size_t whole = 0, stored = 0;
        for (std::size_t n : t.read_backs) whole += n == row.pass;
        for (std::size_t n : t.writes) stored += n > 16 ? n : 0;
        const std::size_t pieces = whole / row.passes;
        EXPECT_EQ(reported, pieces * row.pass) << whole << " passes read back whole";
        // Written, and cut before the end of the piece after them (a key
        // that comes in a piece's last read-back is found between pieces).
        EXPECT_GT(stored, 0u);
        EXPECT_GE(stored, pieces * row.passes * row.pass);
        EXPECT_LT(stored, (pieces + 1) * row.passes * row.pass);
    }
}

// During a 2764 fill the progress line moves: at least two counts below the
// total show while it works.
TEST_F(LiveTerminal, ProgressMovesWithinAPiece) {
    LiveRun run(dir, false);
    std::size_t at = 0;
    ASSERT_GE(run.wait_for("P1U0>", at), 0) << run.output;
    run.type("T2764\r");
    ASSERT_GE(run.wait_for("P1U0>", at), 0) << run.output;
    run.type("F55\r");
    ASSERT_GE(run.wait_for("Fill Completed with no errors", at), 0) << run.output;
    std::set<unsigned long> counts;
    const std::string label = "\rFilling ";
    for (std::size_t p = run.output.find(label); p != std::string::npos; p = run.output.find(label, p + 1)) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(run.output.c_str() + p + label.size(), &end, 16);
        if (std::string(end).rfind(" of 2000 bytes", 0) == 0 && n < 0x2000) counts.insert(n);
    }
    EXPECT_GE(counts.size(), 2u) << run.output;
    run.type("QN\r");
    EXPECT_EQ(run.wait_exit(), 0);
}

// A load from a FIFO that its writer keeps open after the end record is
// complete: it says so at once, and the Ctrl-C that ends the wait for more
// is no cancel. The load is kept as the unit's defaults.
TEST_F(LiveTerminal, LoadHeldOpenAfterItsEndRecordCompletes) {
    const std::string fifo = dir + "/held.hex";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int holder = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    const std::string records = intel_hex(pattern(0x40));
    ASSERT_EQ(write(holder, records.data(), records.size()), static_cast<ssize_t>(records.size()));
    LiveRun run(dir, false);
    std::size_t at = 0;
    ASSERT_GE(run.wait_for("P1U0>", at), 0) << run.output;
    run.type("T2764\r");
    ASSERT_GE(run.wait_for("P1U0>", at), 0) << run.output;
    run.type("Lheld.hex\r");
    ASSERT_GE(run.wait_for("Load Completed with no errors (40 Bytes Loaded)", at), 0) << run.output;
    usleep(200000);
    run.type("\x03");
    ASSERT_GE(run.wait_for("P1U0>", at), 0) << run.output;
    run.type("?\r");
    ASSERT_GE(run.wait_for("(none)  held.hex", at), 0) << run.output;
    EXPECT_EQ(run.output.find("[CANCELLED]"), std::string::npos) << run.output;
    run.type("QN\r");
    EXPECT_EQ(run.wait_exit(), 0);
    close(holder);
}

}  // namespace
}  // namespace zv::live
