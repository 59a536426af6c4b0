// B while the files it watches change: each test runs zv with keys written
// over time, changes a file as a build would, waits for the reload and
// checks the whole screen, the unit's bytes and, for BR, the port trace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/timed_run.h"

namespace zv::test_support {
namespace {

const char* const kBanner = "Zarvo Interactive Control Program, Version 2.9\nType h for Help\n\n";

// An Intel hex file of these bytes from address 0, one record each 16.
std::string hex_of(const std::vector<int>& bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
        unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 0xFF));
        char text[16];
        std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(at & 0xFFFF));
        out += text;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "%02X", bytes[at + i]);
            out += text;
            sum += static_cast<unsigned>(bytes[at + i]);
        }
        std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += text;
    }
    return out + ":00000001FF\n";
}

const std::string kOld = hex_of({0x11, 0x22, 0x33, 0x44});
const std::string kNew = hex_of({0xA1, 0xB2, 0xC3, 0xD4});
const std::string kLoadLines =
    "Hex-File Load of all bytes from offset 0 to offset 0\n"
    "Load Completed with no errors (4 Bytes Loaded)\n";
const std::string kReload = "Changed: fw.hex\nUsing: fw.hex,0,0,0,0\n" + kLoadLines;

// P1U0, a 2716, loaded with the old build of fw.hex and watched by
// `watch_line` (B or BR, and what follows it on its line).
void watch_fw(TimedRun& run, const std::string& watch_line = "B", const test_support::Variables& env = {}) {
    run.write("fw.hex", kOld);
    run.start(env);
    run.type("T2716\nLfw.hex\n" + watch_line + "\n");
    ASSERT_TRUE(run.wait_for("Watching fw.hex: P1U0\n")) << run.screen();
}

// Makes ZARVO.CFG with a 2716 on P1U0 that loads fw.hex (the old build),
// so that a later Q shows whether anything changed the settings.
void saved_setup(TimedRun& run) {
    run.write("fw.hex", kOld);
    run.start();
    run.type("T2716\nLfw.hex\nQY\n");
    ASSERT_EQ(run.finish(), 0);
}

void write_and_close(TimedRun& run) { run.write("fw.hex", kNew); }
void rename_over(TimedRun& run) {
    run.write("fw.tmp", kNew);
    ASSERT_EQ(std::rename((run.dir + "/fw.tmp").c_str(), (run.dir + "/fw.hex").c_str()), 0);
}

struct PutInPlace {
    const char* name;
    void (*change)(TimedRun&);
};
void PrintTo(const PutInPlace& c, std::ostream* os) { *os << c.name; }

class Reload : public ::testing::TestWithParam<PutInPlace> {};

// A build written in place or renamed over the old one is loaded as a bare
// L would load it; the load defaults stay as they were, so Q has nothing
// to ask about.
TEST_P(Reload, LoadsTheNewBuildAsABareL) {
    TimedRun run{ZV_BINARY};
    saved_setup(run);
    run.start({}, true);
    run.type("B\n");
    ASSERT_TRUE(run.wait_for("Watching fw.hex: P1U0\n")) << run.screen();
    GetParam().change(run);
    ASSERT_TRUE(run.wait_for("Load Completed")) << run.screen();
    // S, as D would keep its length and address for the next D.
    run.type(
        "\x1b"
        "S0,4\nQ\n");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.screen(), crlf(std::string(kBanner) + "Checking P1U0 as 2716\nP1U0>B\nWatching fw.hex: P1U0\n" +
                                 kReload + "P1U0>S0,4\nComputing Checksum of 0000 - 0003\nCHECKSUM = 02EA\nP1U0>Q\n"));
}

INSTANTIATE_TEST_SUITE_P(Ways, Reload,
                         ::testing::Values(PutInPlace{"WrittenAndClosed", write_and_close},
                                           PutInPlace{"RenamedOver", rename_over}),
                         [](const auto& test) { return std::string(test.param.name); });

// B follows the load file's name, not the file it first found: a link put
// in its place and its target rebuilt, a directory link in its path
// pointed at another build, the build directory moved away and made
// again. Each time the unit holds the new build within the half-second
// look and the settling time (1.5 s allowed), loaded once.
struct NameLeadsElsewhere {
    const char* name;
    const char* file;  // the name L is given
    void (*setup)(TimedRun&);
    void (*relink)(TimedRun&);  // made and reloaded before the new build; may be null
    void (*new_build)(TimedRun&);
};
void PrintTo(const NameLeadsElsewhere& c, std::ostream* os) { *os << c.name; }

// As ln -sf does it: a new link renamed over the name.
void link_over(TimedRun& run, const char* target, const char* name) {
    const std::string path = run.dir + "/" + name;
    ASSERT_EQ(symlink(target, (path + ".new").c_str()), 0);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}
void plain_file(TimedRun& run) {
    run.write("fw.hex", kOld);
    run.write("out/fw.hex", kOld);
}
void fw_links_to_out(TimedRun& run) { link_over(run, "out/fw.hex", "fw.hex"); }
void out_rebuilt(TimedRun& run) { run.write("out/fw.hex", kNew); }
void cur_at_out1(TimedRun& run) {
    run.write("out1/fw.hex", kOld);
    run.write("out2/fw.hex", kNew);
    ASSERT_EQ(symlink("out1", (run.dir + "/cur").c_str()), 0);
}
void cur_to_out2(TimedRun& run) { link_over(run, "out2", "cur"); }
void build_tree(TimedRun& run) { run.write("build/out/fw.hex", kOld); }
void build_moved_and_made_again(TimedRun& run) {
    ASSERT_EQ(std::rename((run.dir + "/build").c_str(), (run.dir + "/build.old").c_str()), 0);
    run.write("build/out/fw.hex", kNew);
}

class FollowsTheName : public ::testing::TestWithParam<NameLeadsElsewhere> {};

TEST_P(FollowsTheName, UnitHoldsTheNewBuild) {
    const NameLeadsElsewhere& c = GetParam();
    TimedRun run{ZV_BINARY};
    c.setup(run);
    run.start();
    run.type("T2716\nL" + std::string(c.file) + "\nB\n");
    ASSERT_TRUE(run.wait_for("Watching ")) << run.screen();
    int loads = 1;
    if (c.relink) {
        c.relink(run);
        ASSERT_TRUE(run.wait_for("Load Completed", ++loads)) << run.screen();
    }
    const auto start = std::chrono::steady_clock::now();
    c.new_build(run);
    ASSERT_TRUE(run.wait_for("Load Completed", ++loads)) << run.screen();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    // Long enough for a second load to show, had the change made two.
    sleep_ms(2 * 500);
    run.type(
        "\x1b"
        "D0,4\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    const std::string screen = run.screen();
    const std::string changed = "Changed: " + std::string(c.file) + "\n";
    EXPECT_EQ(TimedRun::count(screen, crlf(changed)), loads - 1) << screen;
    EXPECT_EQ(screen.substr(screen.rfind("Changed:")), crlf(changed + "Using: " + c.file + ",0,0,0,0\n" + kLoadLines +
                                                            "P1U0>D0,4\n0000: A1 B2 C3 D4  ....\nP1U0>QN\n"));
}

INSTANTIATE_TEST_SUITE_P(Ways, FollowsTheName,
                         ::testing::Values(NameLeadsElsewhere{"FileReplacedByALink", "fw.hex", plain_file,
                                                              fw_links_to_out, out_rebuilt},
                                           NameLeadsElsewhere{"DirectoryLinkPointedElsewhere", "cur/fw.hex",
                                                              cur_at_out1, nullptr, cur_to_out2},
                                           NameLeadsElsewhere{"DirectoryMovedAndMadeAgain", "build/out/fw.hex",
                                                              build_tree, nullptr, build_moved_and_made_again}),
                         [](const auto& test) { return std::string(test.param.name); });

// A file written in two steps, closed after each, is loaded once, whole:
// the second step comes within the settling time of the first.
TEST(Settling, FileWrittenInTwoStepsLoadsOnceWhole) {
    std::vector<int> bytes;
    for (int i = 0; i < 64; ++i) bytes.push_back(0x80 + i);
    const std::string whole = hex_of(bytes);
    const std::string first = whole.substr(0, whole.size() / 2);
    TimedRun run{ZV_BINARY};
    ASSERT_NO_FATAL_FAILURE(watch_fw(run));
    run.write("fw.hex", first);
    sleep_ms(60);
    {
        std::ofstream rest(run.dir + "/fw.hex", std::ios::binary | std::ios::app);
        rest << whole.substr(first.size());
    }
    ASSERT_TRUE(run.wait_for("Load Completed", 2)) << run.screen();
    // Long enough for a second load to show, had the first step made one.
    sleep_ms(3 * 200);
    run.type(
        "\x1b"
        "S0,40\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    const std::string screen = run.screen();
    EXPECT_EQ(TimedRun::count(screen, "Changed: fw.hex"), 1) << screen;
    EXPECT_NE(screen.find("Changed: fw.hex\r\nUsing: fw.hex,0,0,0,0\r\n"
                          "Hex-File Load of all bytes from offset 0 to offset 0\r\n"
                          "Load Completed with no errors (40 Bytes Loaded)\r\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("CHECKSUM = 27E0"), std::string::npos) << screen;
}

// A reload that fails says why as L would, that the unit kept its
// program, touches no reset line, and the watch goes on: the next build
// loads, BR holding the target in reset over its writes.
TEST(FailedReload, IsReportedAndTheNextBuildLoads) {
    TimedRun run{ZV_BINARY};
    ASSERT_NO_FATAL_FAILURE(watch_fw(run, "BR =1"));
    // Caught half-written: the end record is not there yet.
    run.write("fw.hex", kNew.substr(0, kNew.find('\n') + 1));
    ASSERT_TRUE(run.wait_for("LOAD FAILURE")) << run.screen();
    run.write("fw.hex", kNew);
    ASSERT_TRUE(run.wait_for("Releasing Reset Line")) << run.screen();
    run.type(
        "\x1b"
        "D0,4\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    const std::string failed = run.screen().substr(0, run.screen().find("LOAD FAILURE"));
    EXPECT_EQ(TimedRun::count(failed, "Reset Line"), 0);
    const std::string after = run.screen().substr(failed.size());
    EXPECT_EQ(after, crlf("LOAD FAILURE: UNEXPECTED EOF ON Hex FILE (Line #2)\a\nP1U0: kept its program\n"
                          "Changed: fw.hex\nHolding Reset Line HIGH\nUsing: fw.hex,0,0,0,0\n" +
                          kLoadLines +
                          "Releasing Reset Line LOW\n1 = 1  = #1\nP1U0>D0,4\n0000: A1 B2 C3 D4  ....\nP1U0>QN\n"));
}

// A build caught inside its first record is a hex file that failed, not a
// binary image of its text: BR loads nothing and resets nothing, and the
// unit keeps the old build.
TEST(FailedReload, FirstRecordCutShortLoadsNothing) {
    TimedRun run{ZV_BINARY};
    run.write("fw.hex", kOld);
    run.start();
    run.type("T2716\nLfw.hex\nBR\n");
    ASSERT_TRUE(run.wait_for("Watching fw.hex")) << run.screen();
    run.write("fw.hex", kNew.substr(0, 10));
    ASSERT_TRUE(run.wait_for("LOAD FAILURE")) << run.screen();
    run.type(
        "\x1b"
        "D0,4\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    const std::string screen = run.screen();
    EXPECT_EQ(screen.substr(screen.find("Changed: fw.hex")),
              crlf("Changed: fw.hex\nUsing: fw.hex,0,0,0,0\nHex-File Load of all bytes from offset 0 to offset 0\n"
                   "LOAD FAILURE: INVALID HEX DIGIT ON DATA BYTE 00 (Line #1)\a\n"
                   "P1U0: kept its program\nP1U0>D0,4\n0000: 11 22 33 44  .\"3D\nP1U0>QN\n"));
}

// A file removed is a failed reload; once it is back it is loaded again.
TEST(FailedReload, RemovedFileThatComesBackLoads) {
    TimedRun run{ZV_BINARY};
    ASSERT_NO_FATAL_FAILURE(watch_fw(run));
    ASSERT_EQ(unlink((run.dir + "/fw.hex").c_str()), 0);
    ASSERT_TRUE(run.wait_for("CAN'T OPEN LOAD FILE")) << run.screen();
    run.write("fw.hex", kNew);
    ASSERT_TRUE(run.wait_for("Load Completed", 2)) << run.screen();
    run.type(
        "\x1b"
        "D0,4\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    const std::string screen = run.screen();
    EXPECT_NE(screen.find(crlf("Watching fw.hex: P1U0\nChanged: fw.hex\nUsing: fw.hex,0,0,0,0\n"
                               "COMMAND ERROR NEAR \"fw.hex\"\n"
                               "CAN'T OPEN LOAD FILE (No such file or directory)\a\n"
                               "P1U0: kept its program\n" +
                               kReload + "P1U0>D0,4\n0000: A1 B2 C3 D4  ....\n")),
              std::string::npos)
        << screen;
}

// The trace lines of one set_reset_level: fourteen accesses, the unit's
// number in bits 4 and 5 of each byte sent.
std::string level(int unit, unsigned command, unsigned reset) {
    auto byte = [unit](unsigned v) {
        char text[96];
        std::snprintf(text, sizeof text, "P1 U%d CTRL 09\nP1 U%d DATA %02X\nP1 U%d CTRL 0B\n", unit, unit,
                      v | static_cast<unsigned>(unit) << 4, unit);
        return std::string(text);
    };
    char close[64];
    std::snprintf(close, sizeof close, "P1 U%d CTRL 09\nP1 U%d CTRL 0C\n", unit, unit);
    return byte(0x0F) + byte(command) + byte(reset) + byte(0x0F) + close;
}
const std::string kHold0 = level(0, 0x4F, 0xCF);
const std::string kHold1 = level(1, 0x4F, 0xCF);
const std::string kRelease0 = level(0, 0x0F, 0x8F);
const std::string kRelease1 = level(1, 0x0F, 0x8F);

// The trace of one reload of a file loaded by P1U0 and P1U1, from the low
// resting level (set once by T): both held (high) before the first data
// write of either, once, with nothing between the holds; both released
// after the writes of both, once.
void expect_held_over_the_writes(const std::string& trace) {
    const std::size_t hold = trace.find(kHold0 + kHold1);
    ASSERT_NE(hold, std::string::npos) << "no hold of both units";
    EXPECT_EQ(TimedRun::count(trace, kHold0), 1);
    const std::size_t release = trace.find(kRelease0 + kRelease1, hold);
    EXPECT_EQ(TimedRun::count(trace.substr(hold), kRelease0), 1);
    ASSERT_NE(release, std::string::npos) << "no release of both units";
    ASSERT_GT(release, hold);
    const std::string between = trace.substr(hold + kHold0.size() + kHold1.size(), release - hold);
    // The writes of both units lie inside the hold.
    EXPECT_NE(between.find("P1 U0 DATA"), std::string::npos);
    EXPECT_NE(between.find("P1 U1 DATA"), std::string::npos);
}

// A 16-bit target: one file, the even bytes in P1U0 and the odd ones in
// P1U1, and a third unit loading a file of its own. A change of the shared
// file loads both its units, in unit order, and leaves the third alone;
// BR holds the reset of both before the first write of either and lets
// both go after the last. The current unit stays the one before B.
TEST(SharedFile, TwoUnitsLoadTheirWindowsAndResetAfterBoth) {
    TimedRun run{ZV_BINARY};
    run.write("fw.hex", kOld);
    run.write("other.hex", kOld);
    run.start({{"ZVTRACE", "trace"}});
    run.type("T2716 Lfw.hex,0,0,0,2 U2 T2716 Lother.hex U1 T2716 Lfw.hex,1,0,0,2\nBR\n");
    ASSERT_TRUE(run.wait_for("Watching other.hex: P1U2\n")) << run.screen();
    run.write("fw.hex", kNew);
    ASSERT_TRUE(run.wait_for("Releasing Reset Line LOW", 2)) << run.screen();
    run.type(
        "\x1b"
        "D0,2 U0 D0,2 U2 D0,4\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    const std::string screen = run.screen();
    const std::string from_b = screen.substr(screen.find("P1U1>BR"));
    EXPECT_EQ(from_b, crlf("P1U1>BR\nWatching fw.hex: P1U0, P1U1\nWatching other.hex: P1U2\nChanged: fw.hex\n"
                           "Holding Reset Line HIGH\nHolding Reset Line HIGH\n"
                           "Using: fw.hex,0,0,0,2\n"
                           "Hex-File Load of all bytes from every 2nd byte at offset 0 to offset 0\n"
                           "Load Completed with no errors (2 Bytes Loaded)\n"
                           "Using: fw.hex,1,0,0,2\n"
                           "Hex-File Load of all bytes from every 2nd byte at offset 1 to offset 0\n"
                           "Load Completed with no errors (2 Bytes Loaded)\n"
                           "Releasing Reset Line LOW\nReleasing Reset Line LOW\n"
                           "P1U1>D0,2 U0 D0,2 U2 D0,4\n0000: B2 D4  ..\n0000: A1 C3  ..\n"
                           "0000: 11 22 33 44  .\"3D\nP1U2>QN\n"));
    expect_held_over_the_writes(run.read("trace"));
}

// B watching fw.hex under ZVSTATUS (with `after` on its line), a FIFO
// renamed over the file, and the reload waiting on it. The reload's output
// waits in zv's buffer: what the caller types next comes well after the
// settling time.
void reload_from_a_fifo(TimedRun& run, const std::string& after = "") {
    ASSERT_EQ(mkfifo((run.dir + "/fifo").c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(watch_fw(run, "B" + after, {{"ZVSTATUS", "1"}}));
    ASSERT_EQ(std::rename((run.dir + "/fifo").c_str(), (run.dir + "/fw.hex").c_str()), 0);
    sleep_ms(3 * 200);
}

// Ctrl-C while a reload waits for its bytes (a FIFO renamed over the file)
// cancels that load and ends the watch as a failed command: the rest of
// B's line does not run.
TEST(Keys, CtrlCDuringAReloadCancelsItAndEndsTheWatch) {
    TimedRun run{ZV_BINARY};
    ASSERT_NO_FATAL_FAILURE(reload_from_a_fifo(run, " =1"));
    run.type("\x03=2\nQN\n");
    EXPECT_EQ(run.finish(), 1);
    const std::string screen = run.screen();
    EXPECT_EQ(screen.substr(screen.find("P1U0>B =1")),
              crlf("P1U0>B =1\nWatching fw.hex: P1U0\nChanged: fw.hex\nUsing: fw.hex,0,0,0,0\n[CANCELLED]\n"
                   "P1U0>=2\n2 = 2  = #2\nP1U0>QN\n"));
}

// A writer of the FIFO at `path` that opens it (the reader is there), says
// so, sends `bytes` a piece every 100 ms, well after the test has closed
// the keys, and goes.
void slow_writer(const std::string& path, const std::string& bytes) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    if (fork() == 0) {
        alarm(10);
        const int fd = open(path.c_str(), O_WRONLY);
        if (fd < 0 || ::write(ready[1], "r", 1) != 1) _exit(1);
        for (std::size_t at = 0; at < bytes.size(); at += 8) {
            usleep(100'000);
            if (::write(fd, bytes.data() + at, std::min<std::size_t>(8, bytes.size() - at)) < 0) _exit(1);
        }
        _exit(0);
    }
    close(ready[1]);
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1) << "the FIFO's writer did not start";
    close(ready[0]);
}

// A reload waiting on a FIFO renamed over the file, when the keys end: with
// no writer no one is left to start one, and the reload is cancelled as at
// Ctrl-C; a writer that has opened it is waited for and its build loads
// whole (the watch then ends at the end of input, as a Ctrl-C).
TEST(Keys, InputEndingDuringAFifoReload) {
    for (bool writer : {false, true}) {
        SCOPED_TRACE(writer ? "with a writer" : "without a writer");
        TimedRun run{ZV_BINARY};
        ASSERT_NO_FATAL_FAILURE(reload_from_a_fifo(run));
        if (writer) slow_writer(run.dir + "/fw.hex", kNew);
        EXPECT_EQ(run.finish(), 1);
        const std::string screen = run.screen();
        EXPECT_EQ(screen.substr(screen.find("P1U0>B")),
                  crlf("P1U0>B\nWatching fw.hex: P1U0\nChanged: fw.hex\nUsing: fw.hex,0,0,0,0\n" +
                       (writer ? kLoadLines : std::string()) + "[CANCELLED]\nP1U0>\n"));
    }
}

// An Escape typed while a reload waits on a FIFO ends the watch once that
// reload is done, and a Ctrl-C behind it still cancels the reload.
TEST(Keys, EscapeDuringAFifoReload) {
    for (bool ctrl_c : {false, true}) {
        SCOPED_TRACE(ctrl_c ? "then Ctrl-C" : "alone");
        TimedRun run{ZV_BINARY};
        ASSERT_NO_FATAL_FAILURE(reload_from_a_fifo(run));
        run.type(ctrl_c ? "\x1b\x03" : "\x1b");
        // Well after the cancel poll has taken the Escape.
        sleep_ms(300);
        if (!ctrl_c) slow_writer(run.dir + "/fw.hex", kNew);
        run.type("D0,4\nQN\n");
        EXPECT_EQ(run.finish(), ctrl_c ? 1 : 0);
        const std::string screen = run.screen();
        EXPECT_EQ(screen.substr(screen.find("P1U0>B")),
                  crlf("P1U0>B\nWatching fw.hex: P1U0\nChanged: fw.hex\nUsing: fw.hex,0,0,0,0\n" +
                       (ctrl_c ? std::string("[CANCELLED]\n") : kLoadLines) + "P1U0>D0,4\n" +
                       (ctrl_c ? "0000: 11 22 33 44  .\"3D\n" : "0000: A1 B2 C3 D4  ....\n") + "P1U0>QN\n"));
    }
}

// Ctrl-S while a reload waits shows its pause at once, though the reload's
// own lines are held back until its file has read whole; the key that ends
// the pause acts as at any other pause.
TEST(Keys, CtrlSDuringAFifoReloadShowsThePause) {
    TimedRun run{ZV_BINARY};
    ASSERT_NO_FATAL_FAILURE(reload_from_a_fifo(run));
    run.type("\x13");
    ASSERT_TRUE(run.wait_for("[STOPPED]")) << run.screen();
    run.type("\x03QN\n");
    EXPECT_EQ(run.finish(), 1);
    const std::string screen = run.screen();
    EXPECT_EQ(screen.substr(screen.find("P1U0>B")),
              crlf("P1U0>B\nWatching fw.hex: P1U0\nChanged: fw.hex\n\r[STOPPED]\rUsing: fw.hex,0,0,0,0\n"
                   "[CANCELLED]\nP1U0>QN\n"));
}

// Two files changed in one round (taken after a pause), the second a FIFO
// whose bytes come slowly: P1U1's target is held only after its file has
// come in, long after P1U0's, and is still held a while after its writes,
// as R would hold it. Nothing measures the hold from outside, but the
// screen is out at each wait for a key: the first one with P1U1's load on
// it has no release yet.
TEST(SharedRound, LaterHoldIsHeldItsOwnTime) {
    TimedRun run{ZV_BINARY};
    run.write("fw.hex", kOld);
    run.write("other.hex", kOld);
    ASSERT_EQ(mkfifo((run.dir + "/fifo").c_str(), 0600), 0);
    run.start();
    run.type("T2716 Lfw.hex U1 T2716 Lother.hex\nBR\n");
    ASSERT_TRUE(run.wait_for("Watching other.hex: P1U1\n")) << run.screen();
    run.type("\x13");
    ASSERT_TRUE(run.wait_for("[STOPPED]")) << run.screen();
    run.write("fw.hex", kNew);
    ASSERT_EQ(std::rename((run.dir + "/fifo").c_str(), (run.dir + "/other.hex").c_str()), 0);
    sleep_ms(3 * 200);
    run.type(" ");
    slow_writer(run.dir + "/other.hex", kNew);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string screen = run.screen();
    while (TimedRun::count(screen, "Load Completed") < 4 && std::chrono::steady_clock::now() < deadline) {
        sleep_ms(1);
        screen = run.screen();
    }
    ASSERT_EQ(TimedRun::count(screen, "Load Completed"), 4) << screen;
    EXPECT_EQ(TimedRun::count(screen, "Releasing"), 0) << screen;
    ASSERT_TRUE(run.wait_for("Releasing Reset Line LOW", 2)) << run.screen();
    run.type(
        "\x1b"
        "D0,4 U0 D0,4\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    screen = run.screen();
    EXPECT_EQ(screen.substr(screen.find("P1U1>BR")),
              crlf("P1U1>BR\nWatching fw.hex: P1U0\nWatching other.hex: P1U1\n\r[STOPPED]\r"
                   "Changed: fw.hex\nHolding Reset Line HIGH\nUsing: fw.hex,0,0,0,0\n" +
                   kLoadLines + "Changed: other.hex\nHolding Reset Line HIGH\nUsing: other.hex,0,0,0,0\n" + kLoadLines +
                   "Releasing Reset Line LOW\nReleasing Reset Line LOW\n"
                   "P1U1>D0,4 U0 D0,4\n0000: A1 B2 C3 D4  ....\n0000: A1 B2 C3 D4  ....\nP1U0>QN\n"));
}

// While nothing changes the watch blocks: a second of it costs next to no
// CPU time (a loop that polled would spend it all).
TEST(Waiting, TakesNoCpu) {
    TimedRun run{ZV_BINARY};
    ASSERT_NO_FATAL_FAILURE(watch_fw(run));
    const long before = run.cpu_ticks();
    sleep_ms(1000);
    EXPECT_LE(run.cpu_ticks() - before, sysconf(_SC_CLK_TCK) / 50) << "more than 20 ms of CPU in a second";
    run.type(
        "\x1b"
        "QN\n");
    EXPECT_EQ(run.finish(), 0);
}

// Ctrl-S holds the reloads back until a key goes on; the change made in
// the pause is taken then.
TEST(Keys, ChangesInAPauseAreTakenWhenItGoesOn) {
    TimedRun run{ZV_BINARY};
    ASSERT_NO_FATAL_FAILURE(watch_fw(run));
    run.type("\x13");
    ASSERT_TRUE(run.wait_for("[STOPPED]")) << run.screen();
    run.write("fw.hex", kNew);
    sleep_ms(3 * 200);
    EXPECT_EQ(TimedRun::count(run.screen(), "Changed:"), 0);
    run.type(" ");
    ASSERT_TRUE(run.wait_for("Load Completed", 2)) << run.screen();
    run.type(
        "\x1b"
        "QN\n");
    EXPECT_EQ(run.finish(), 0);
    const std::string screen = run.screen();
    EXPECT_EQ(screen.substr(screen.find("P1U0>B")),
              crlf("P1U0>B\nWatching fw.hex: P1U0\n\r[STOPPED]\r" + kReload + "P1U0>QN\n"));
}

namespace staged {

const std::string kBig = [] {
    std::vector<int> bytes(0x810);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<int>(i & 0xFF);
    return hex_of(bytes);
}();

// A build that must not reach either unit of a 16-bit target.
struct BadBuild {
    const char* name;
    std::string bytes;
    const char* error;  // the line L gives
};
void PrintTo(const BadBuild& c, std::ostream* os) { *os << c.name; }

class StagedReload : public ::testing::TestWithParam<BadBuild> {};

// P1U0 takes the even bytes of fw.hex, P1U1 all of it from 0: a build that
// fails for either unit, at its last record or half-written, leaves both
// with the old build and touches no reset line; the next good build loads
// both, held in reset over the writes.
TEST_P(StagedReload, FailingBuildReachesNoUnit) {
    TimedRun run{ZV_BINARY};
    run.write("fw.hex", kOld);
    run.start({{"ZVTRACE", "trace"}});
    run.type("T2716 Lfw.hex,0,0,0,2 U1 T2716 Lfw.hex\nBR\n");
    ASSERT_TRUE(run.wait_for("Watching fw.hex: P1U0, P1U1\n")) << run.screen();
    const std::size_t trace_before = run.read("trace").size();
    run.write("fw.hex", GetParam().bytes);
    ASSERT_TRUE(run.wait_for("P1U1: kept its program\n")) << run.screen();
    const std::string failed = run.screen();
    EXPECT_NE(failed.find(crlf(std::string(GetParam().error) + "\nP1U0: kept its program\nP1U1: kept its program\n")),
              std::string::npos)
        << failed;
    EXPECT_EQ(TimedRun::count(failed, "Reset Line"), 0);
    // Both units hold the old build; the watch starts again.
    run.type(
        "\x1b"
        "U0 D0,2 U1 D0,4\nBR\n");
    ASSERT_TRUE(run.wait_for("Watching fw.hex: P1U0, P1U1\n", 2)) << run.screen();
    EXPECT_NE(run.screen().find(crlf("0000: 11 33  .3\n0000: 11 22 33 44  .\"3D\n")), std::string::npos)
        << run.screen();
    run.write("fw.hex", kNew);
    ASSERT_TRUE(run.wait_for("Releasing Reset Line LOW", 2)) << run.screen();
    run.type(
        "\x1b"
        "U0 D0,2 U1 D0,4\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_NE(run.screen().find(crlf("0000: A1 C3  ..\n0000: A1 B2 C3 D4  ....\n")), std::string::npos) << run.screen();
    // No reset line moved for the failed build: the only hold is the good
    // build's.
    expect_held_over_the_writes(run.read("trace").substr(trace_before));
}

INSTANTIATE_TEST_SUITE_P(Builds, StagedReload,
                         ::testing::Values(BadBuild{"Truncated", kNew.substr(0, kNew.find('\n') + 6),
                                                    "LOAD FAILURE: BAD HEX DIGIT ON LOW ADDRESS BYTE (Line #2)\a"},
                                           BadBuild{"LastRecordFails", kNew.substr(0, kNew.size() - 3) + "FE\n",
                                                    "LOAD FAILURE: CHECKSUM MISMATCH (Line #2)\a"},
                                           BadBuild{"SecondUnitsWindowFails", kBig,
                                                    "LOAD ATTEMPTED OUTSIDE OF EMULATED DEVICE (Line #129)\a"}),
                         [](const auto& test) { return std::string(test.param.name); });

// The old build, a new one that always loads, then a change that leaves
// the writes as they were: one line, nothing loaded, no reset.
void append_nothing(TimedRun& run) { std::ofstream(run.dir + "/fw.hex", std::ios::app).close(); }
void same_again(TimedRun& run) { run.write("fw.hex", kNew); }

TEST(Unchanged, AppendOrIdenticalRewriteLoadsNothing) {
    for (void (*change)(TimedRun&) : {append_nothing, same_again}) {
        TimedRun run{ZV_BINARY};
        ASSERT_NO_FATAL_FAILURE(watch_fw(run, "BR"));
        run.write("fw.hex", kNew);
        ASSERT_TRUE(run.wait_for("Releasing Reset Line LOW\n")) << run.screen();
        change(run);
        ASSERT_TRUE(run.wait_for("fw.hex: unchanged\n")) << run.screen();
        run.type(
            "\x1b"
            "QN\n");
        EXPECT_EQ(run.finish(), 0);
        const std::string screen = run.screen();
        EXPECT_EQ(screen.substr(screen.rfind(crlf("Changed: fw.hex"))),
                  crlf("Changed: fw.hex\nfw.hex: unchanged\nP1U0>QN\n"));
    }
}

// `touch fw.hex` after a good build: new times, the same bytes. Whether or
// not B notices, nothing is loaded and no reset line moves; if it notices,
// it says the file is unchanged. 1.5 s is three stat looks and the
// settling time.
TEST(Unchanged, TouchLoadsAndResetsNothing) {
    TimedRun run{ZV_BINARY};
    run.write("fw.hex", kOld);
    run.start({{"ZVTRACE", "trace"}});
    run.type("T2716\nLfw.hex\nBR\n");
    ASSERT_TRUE(run.wait_for("Watching fw.hex: P1U0\n")) << run.screen();
    run.write("fw.hex", kNew);
    ASSERT_TRUE(run.wait_for("Releasing Reset Line LOW\n")) << run.screen();
    const std::string held = run.read("trace");
    ASSERT_NE(held.find(" CTRL "), std::string::npos) << "the good build's hold is traced";
    const std::size_t trace_before = held.size();
    const std::size_t screen_before = run.screen().size();
    const std::string path = run.dir + "/fw.hex";
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const struct timespec later[2] = {{before.st_atim.tv_sec + 10, 0}, {before.st_mtim.tv_sec + 10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    sleep_ms(1500);
    const std::string after_touch = run.read("trace").substr(trace_before);
    EXPECT_EQ(after_touch.find(" CTRL "), std::string::npos) << after_touch;
    EXPECT_EQ(after_touch.find(" DATA "), std::string::npos) << after_touch;
    run.type(
        "\x1b"
        "QN\n");
    EXPECT_EQ(run.finish(), 0);
    const std::string rest = run.screen().substr(screen_before);
    EXPECT_TRUE(rest == crlf("P1U0>QN\n") || rest == crlf("Changed: fw.hex\nfw.hex: unchanged\nP1U0>QN\n")) << rest;
}

// A rebuild that changes only bytes past P1U0's window: P1U0 is unchanged,
// P1U1 reloads and only its target is held.
TEST(Unchanged, BytesOutsideAWindowReloadOnlyTheOtherUnit) {
    TimedRun run{ZV_BINARY};
    run.write("fw.hex", kOld);
    run.start();
    run.type("T2716 Lfw.hex,0,2 U1 T2716 Lfw.hex\nBR\n");
    ASSERT_TRUE(run.wait_for("Watching fw.hex: P1U0, P1U1\n")) << run.screen();
    run.write("fw.hex", kNew);
    ASSERT_TRUE(run.wait_for("Releasing Reset Line LOW", 2)) << run.screen();
    run.write("fw.hex", hex_of({0xA1, 0xB2, 0x77, 0x88}));
    ASSERT_TRUE(run.wait_for("Releasing Reset Line LOW", 3)) << run.screen();
    run.type(
        "\x1b"
        "D0,4\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    const std::string screen = run.screen();
    EXPECT_EQ(screen.substr(screen.rfind(crlf("Changed: fw.hex"))),
              crlf("Changed: fw.hex\nHolding Reset Line HIGH\nP1U0: unchanged\nUsing: fw.hex,0,0,0,0\n" + kLoadLines +
                   "Releasing Reset Line LOW\nP1U1>D0,4\n0000: A1 B2 77 88  ..w.\nP1U1>QN\n"));
}

// A file that now reads as another format than the unit's last load is a
// failed reload: the unit keeps its program, nothing is reset.
struct FormatChange {
    const char* name;
    const char* file;
    std::string first;  // loaded by L
    std::string then;
    const char* line;
};
void PrintTo(const FormatChange& c, std::ostream* os) { *os << c.name; }
class FormatKept : public ::testing::TestWithParam<FormatChange> {};

TEST_P(FormatKept, OtherFormatIsAFailedReload) {
    const FormatChange& c = GetParam();
    TimedRun run{ZV_BINARY};
    run.write(c.file, c.first);
    run.start();
    run.type(std::string("T2716\nL") + c.file + "\nD0,4\nBR\n");
    ASSERT_TRUE(run.wait_for("Watching")) << run.screen();
    run.write(c.file, c.then);
    ASSERT_TRUE(run.wait_for("P1U0: kept its program\n")) << run.screen();
    run.type(
        "\x1b"
        "D0,4\nQN\n");
    EXPECT_EQ(run.finish(), 0);
    const std::string screen = run.screen();
    EXPECT_EQ(screen.substr(screen.find(crlf("Changed: "))),
              crlf(std::string("Changed: ") + c.file + "\nUsing: " + c.file + ",0,0,0,0\n" + c.line +
                   "\a\nP1U0: kept its program\nP1U0>D0,4\n" +
                   screen.substr(screen.find("0000: "),
                                 screen.find('\n', screen.find("0000: ")) + 1 - screen.find("0000: ")) +
                   "P1U0>QN\n"))
        << screen;
}

INSTANTIATE_TEST_SUITE_P(
    Files, FormatKept,
    ::testing::Values(FormatChange{"HexByText", "fw.hex", kOld, "fw.c:12: error: expected ;\n",
                                   "fw.hex: no longer an Intel hex file"},
                      FormatChange{"HexByBinary", "fw.hex", kOld, std::string("\x01\x02\x03\x04", 4),
                                   "fw.hex: no longer an Intel hex file"},
                      FormatChange{"HexBySRecords", "fw.hex", kOld, "S1070000A1B2C3D4E3\nS9030000FC\n",
                                   "fw.hex: no longer an Intel hex file"},
                      FormatChange{"BinaryByHex", "fw.bin", std::string("\x11\x22\x33\x44", 4), kNew,
                                   "fw.bin: no longer a binary image"},
                      FormatChange{"SRecordsByText", "fw.s19", "S1070000112233444E\nS9030000FC\n",
                                   "fw.c:12: error: expected ;\n", "fw.s19: no longer an S-record file"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace staged

}  // namespace
}  // namespace zv::test_support
