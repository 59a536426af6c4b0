// A long scripted run: every kind of command over and over, and the program
// must neither leak nor grow. It keeps fixed tables, one memory image per
// declared unit, the function-key definitions and a 50-line history, so a
// run ten times as long must not need more memory.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Bytes of the small load files.
std::vector<unsigned> fixture_bytes() {
    std::vector<unsigned> data;
    for (unsigned i = 0; i < 200; ++i) data.push_back((i * 37 + 11) & 0xFF);
    return data;
}

std::string hex_byte(unsigned b) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", b & 0xFF);
    return buf;
}

std::string intel_hex(const std::vector<unsigned>& data) {
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += 16) {
        std::vector<unsigned> rec{0, static_cast<unsigned>(at >> 8), static_cast<unsigned>(at & 0xFF), 0};
        for (std::size_t i = at; i < data.size() && i < at + 16; ++i) rec.push_back(data[i]);
        rec[0] = static_cast<unsigned>(rec.size() - 4);
        unsigned sum = 0;
        out += ':';
        for (unsigned b : rec) {
            out += hex_byte(b);
            sum += b;
        }
        out += hex_byte(0x100 - (sum & 0xFF)) + "\n";
    }
    return out + ":00000001FF\n";
}

std::string s_records(const std::vector<unsigned>& data) {
    std::string out = "S0030000FC\n";
    for (std::size_t at = 0; at < data.size(); at += 16) {
        std::vector<unsigned> rec{0, static_cast<unsigned>(at >> 8), static_cast<unsigned>(at & 0xFF)};
        for (std::size_t i = at; i < data.size() && i < at + 16; ++i) rec.push_back(data[i]);
        rec[0] = static_cast<unsigned>(rec.size());
        unsigned sum = 0;
        out += "S1";
        for (unsigned b : rec) {
            out += hex_byte(b);
            sum += b;
        }
        out += hex_byte(~sum) + "\n";
    }
    return out + "S9030000FC\n";
}

// Key bytes an xterm sends.
const std::string kF4 = "\x1bOS";
const std::string kShiftF3 = "\x1b[1;2R";
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";

struct Script {
    std::string keys;
    int lines = 0;      // command lines, each read by the prompt once
    int checksums = 0;  // "CHECKSUM = " lines the run must show
    int loads = 0;      // completed loads
};

// Rounds of every command, `lines` command lines in all with the two that
// end them. Numbers change from round to round so that history lines and
// definitions differ in length and the history keeps turning over. No
// command fails.
Script make_script(int lines) {
    Script s;
    auto line = [&s, lines](const std::string& keys, int checksums = 0, int loads = 0) {
        if (s.lines >= lines - 2) return;
        s.keys += keys;
        ++s.lines;
        s.checksums += checksums;
        s.loads += loads;
    };
    for (int round = 0; s.lines < lines - 2; ++round) {
        std::string n = std::to_string(round);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", (round * 7) & 0xFFF);
        line(round % 2 ? "T27512\n" : "T2764\n");
        line("Ls.hex\n", 0, 1);
        line("Ls.s19,,,100\n", 0, 1);
        line(std::string("E") + hex + ",1,2,\"AB" + n + "\"\n");
        line("E300\n1 #2 '3\n");  // byte by byte
        line("E\n\n");            // on after the last edit, ended at once
        line(std::string("D") + hex + ",40\n");
        line("D\n");
        line("F" + hex_byte(round) + ",200,100\n");
        line("S\n", 1);
        line("S100,80\n", 1);
        line("KF4,\"=" + n + "+1\\r\"\n");
        line(kF4);  // submits its line
        line("KS3,\"S0," + hex_byte(round % 0xFF + 1) + "\\r\"\n");
        line(kShiftF3, 1);
        line("?\n");
        line("=" + n + "+2,#10," + n + "\n");
        line(kUp + "\n");                               // the line before again
        line(kUp + kUp + kUp + kUp + kDown + "\n", 1);  // Shift-F3's S again
        line("T\n");
        line("KF4\n");
        line(round % 3 ? "KS3\n" : "K\n");
        line("T-\n");
    }
    // The program's own peak resident set, from its child's view: the
    // test's fork would count the test's memory as well.
    s.keys += "!grep VmHWM /proc/$PPID/status\nQN\n";
    s.lines += 2;
    return s;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

struct RunResult {
    bool ended = false;     // on its own, in time
    int status = -1;        // the exit status, or -1 after a signal
    long peak_rss_kb = -1;  // as the run reported it
    std::string screen;
    std::string errors;  // standard error: the leak reports
};

// Runs `argv` in `dir` with the keys on standard input and ZVSTATUS set, so
// that a failed command shows in the exit status.
RunResult run_program(const std::string& dir, const std::string& keys, const std::vector<std::string>& argv,
                      const std::string& asan_options, int seconds) {
    const char* path = getenv("PATH");
    zv::test_support::Launch launch{.program = argv[0],
                                    .args = {argv.begin() + 1, argv.end()},
                                    .search_path = true,
                                    .dir = dir,
                                    .path = path ? path : "/usr/bin:/bin",
                                    .env = {{"ZVSTATUS", "1"}}};
    if (!asan_options.empty()) launch.env.emplace_back("ASAN_OPTIONS", asan_options);
    const zv::test_support::Outcome run = zv::test_support::run(launch, {.bytes = keys}, seconds);
    RunResult r;
    r.ended = run.ended;
    r.status = run.signal == 0 ? run.exit_status : -1;
    r.screen = run.out;
    std::size_t at = r.screen.find("VmHWM:");
    if (at != std::string::npos) r.peak_rss_kb = std::strtol(r.screen.c_str() + at + 6, nullptr, 10);
    r.errors = run.err;
    return r;
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<unsigned> data = fixture_bytes();
        temp_.make("s.hex", intel_hex(data));
        temp_.make("s.s19", s_records(data));
    }

    // The run went through every line, no command failed and it ended by
    // QN, leaving nothing behind.
    void expect_complete(const RunResult& r, const Script& s, const char* what) {
        ASSERT_TRUE(r.ended) << what << ": did not end in time";
        EXPECT_EQ(r.status, 0) << what << ": a command failed, a leak was found or the run crashed\n"
                               << r.errors.substr(0, 4000);
        EXPECT_EQ(count(r.screen, "COMMAND ERROR"), 0) << what;
        EXPECT_EQ(count(r.screen, "CHECKSUM = "), s.checksums) << what;
        EXPECT_EQ(count(r.screen, "Load Completed with no errors"), s.loads) << what;
        EXPECT_TRUE(r.screen.ends_with("P1U0>QN\r\n")) << what;
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/ZARVO.CFG")) << what;
    }

    zv::test_support::TempDir temp_{"zv-soak"};
    const std::string dir_ = temp_.path();
};

#ifdef ZV_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// LeakSanitizer reports at exit and sets the status. The quarantine of
// freed blocks is off, or it would fill up over the long run and look like
// growth.
const std::string kAsanOptions = "detect_leaks=1:exitcode=23:quarantine_size_mb=0";
// What a run ten times as long may need beyond the short one.
constexpr long kGrowthLimitKb = 1024;

TEST_F(Soak, HundredThousandLinesNeitherLeakNorGrow) {
    Script short_script = make_script(10'000);
    Script long_script = make_script(100'000);
    ASSERT_EQ(long_script.lines, 100'000);
    std::string options = kSanitized ? kAsanOptions : "";

    RunResult short_run = run_program(dir_, short_script.keys, {ZV_BINARY, "/n"}, options, 30);
    expect_complete(short_run, short_script, "10,000 lines");
    RunResult long_run = run_program(dir_, long_script.keys, {ZV_BINARY, "/n"}, options, 50);
    expect_complete(long_run, long_script, "100,000 lines");
    ASSERT_GT(short_run.peak_rss_kb, 0) << "no peak RSS shown";
    ASSERT_GT(long_run.peak_rss_kb, 0) << "no peak RSS shown";
    std::printf("peak RSS: %ld KB after 10,000 lines, %ld KB after 100,000\n", short_run.peak_rss_kb,
                long_run.peak_rss_kb);
    EXPECT_LE(long_run.peak_rss_kb - short_run.peak_rss_kb, kGrowthLimitKb)
        << "peak RSS " << short_run.peak_rss_kb << " KB after 10,000 lines, " << long_run.peak_rss_kb
        << " KB after 100,000";
}

// Without the sanitizers the leaks are valgrind's to find; the short script
// holds every command hundreds of times, which a leak of any one shows.
TEST_F(Soak, NoLeakUnderValgrind) {
    if (kSanitized) GTEST_SKIP() << "the sanitizer build finds leaks with LeakSanitizer";
    if (std::system("command -v valgrind >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "valgrind is not installed: no leak check in this build";
    Script script = make_script(10'000);
    RunResult r = run_program(dir_, script.keys,
                              {"valgrind", "-q", "--leak-check=full", "--error-exitcode=99", ZV_BINARY, "/n"}, "", 50);
    expect_complete(r, script, "under valgrind");
}

}  // namespace
