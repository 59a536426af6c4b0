// The progress line: hidden for the first 0.3 s, redrawn a few times a
// second, taken off the screen before any other output, and never drawn
// where it would end up in a transcript or break a quiet command file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/console.h"
#include "console/progress.h"
#include "support/fake_terminal.h"

namespace zv::console {
namespace {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override { term.ended_when_empty = false; }
    // An update of `done` bytes at `ms` milliseconds after the start.
    void update_at(long long ms, uint64_t done) {
        clock.ms = 1000 + ms;
        progress_update(con, done);
    }
    void begin(uint64_t total, bool quiet = false) {
        clock.ms = 1000;
        progress_begin(con, "Filling", total, quiet);
    }
    test_support::FakeTerminal term;
    test_support::FakeClock clock;
    Console con{term, clock};
};

TEST_F(ProgressTest, ShowsAfterItsDelayAndRedrawsAtMostEveryQuarterSecond) {
    begin(0x10000);
    // Either side of the first limit: nothing at 299 ms, a line at 300. The redraw limit then
    // counts from that draw, so 549 is 249 ms later and changes nothing, while 550 is exactly 250
    // and draws.
    update_at(299, 0x1000);
    EXPECT_EQ(term.screen, "");
    update_at(300, 0x2000);
    EXPECT_EQ(term.screen, "\rFilling 2000 of 10000 bytes");
    const int flushes = term.flushes;
    EXPECT_GT(flushes, 0);  // seen while the work goes on
    update_at(549, 0x3000);
    EXPECT_EQ(term.screen, "\rFilling 2000 of 10000 bytes");
    update_at(550, 0xC000);
    EXPECT_EQ(term.screen, "\rFilling 2000 of 10000 bytes\rFilling C000 of 10000 bytes");
    term.screen.clear();
    progress_end(con);
    // Erasing overwrites the line with as many blanks as it had characters, between two CRs.
    // "Filling 2000 of 10000 bytes" has 27, so a longer label or number changes the count here.
    EXPECT_EQ(term.screen, "\r" + std::string(27, ' ') + "\r");
    // Once ended, updates draw nothing.
    update_at(5000, 0x10000);
    progress_end(con);
    EXPECT_EQ(term.screen, "\r" + std::string(27, ' ') + "\r");
}

// In a window narrower than the line, a full row would wrap: the line keeps
// to one column less than the window ("Filling 2000 of 10000 bytes" is 27
// characters), and its erase to the window's width.
TEST_F(ProgressTest, KeepsWithinTheWindow) {
    const std::string text = "Filling 2000 of 10000 bytes";
    const struct {
        int columns;
        std::size_t shown;
    } rows[] = {{0, 27}, {29, 27}, {28, 27}, {27, 26}, {10, 9}, {2, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.columns);
        term.window_columns = row.columns;
        term.screen.clear();
        begin(0x10000);
        update_at(300, 0x2000);
        EXPECT_EQ(term.screen, "\r" + text.substr(0, row.shown));
        // The window narrows to 5 columns before the line is taken off.
        term.window_columns = 5;
        term.screen.clear();
        progress_end(con);
        EXPECT_EQ(term.screen, "\r" + std::string(std::min<std::size_t>(row.shown, 5), ' ') + "\r");
    }
}

TEST_F(ProgressTest, TotalNotKnown) {
    clock.ms = 0;
    // A total of 0 means not known, and the "of" part is left out. Counts are shown in hexadecimal
    // without a prefix.
    progress_begin(con, "Reading Hex-File", 0, false);
    clock.ms = 300;
    progress_update(con, 0x2D00D);
    EXPECT_EQ(term.screen, "\rReading Hex-File 2D00D bytes");
}

TEST_F(ProgressTest, ErasedBeforeAnyOtherOutputAndDrawnAgainAfterIt) {
    begin(0x10000);
    update_at(300, 0x2000);
    term.screen.clear();
    // The "\n" of the format reaches the screen as CR LF, while the progress line itself contains
    // no line end and so can be overwritten in place.
    console_print(con, "Sign On: \"%s\"\n", "fw");
    const std::string blank = "\r" + std::string(27, ' ') + "\r";
    EXPECT_EQ(term.screen, blank + "Sign On: \"fw\"\r\n");
    // Back at the next update, without waiting for the redraw interval.
    update_at(301, 0x3000);
    // Only 1 ms has passed since the draw at 300, so it is the erasing that lets this update draw
    // at once.
    EXPECT_EQ(term.screen, blank + "Sign On: \"fw\"\r\n\rFilling 3000 of 10000 bytes");

    // Each way of writing takes it off first.
    const struct {
        const char* name;
        void (*write)(Console&);
    } writers[] = {
        {"put_char", [](Console& c) { console_put_char(c, 'x'); }},
        {"put_text", [](Console& c) { console_put_text(c, "x"); }},
        {"write", [](Console& c) { console_write(c, "x"); }},
        {"new_line", [](Console& c) { console_new_line(c); }},
    };
    long long at = 1000;
    for (const auto& w : writers) {
        // The line has to be on the screen before each writer runs, or there would be nothing to
        // take off. 4000 is as wide as 2000, so the same 27 blanks fit.
        update_at(at += 300, 0x4000);
        term.screen.clear();
        w.write(con);
        EXPECT_EQ(term.screen.substr(0, blank.size()), blank) << w.name;
        // The writer must not put the line back by itself; that is left to the next update.
        EXPECT_EQ(term.screen.find("Filling"), std::string::npos) << w.name;
    }
}

TEST_F(ProgressTest, NeverInAScriptAPipeOrAQuietFile) {
    // Each case departs from an interactive, unquiet run in just one respect, which shows that any
    // one of the three is enough to keep the line away.
    const struct {
        const char* name;
        bool keys_scripted;
        bool output_terminal;
        bool quiet;
    } cases[] = {
        {"keys from a script", true, true, false},
        {"screen is a file", false, false, false},
        {"quiet command file", false, true, true},
    };
    for (const auto& c : cases) {
        term.screen.clear();
        term.scripted = c.keys_scripted;
        term.output_terminal = c.output_terminal;
        begin(0x10000, c.quiet);
        // Both updates are far past the 300 ms delay, so the silence cannot come from timing.
        update_at(10000, 0x8000);
        update_at(20000, 0x10000);
        progress_end(con);
        EXPECT_EQ(term.screen, "") << c.name;
    }
}

TEST_F(ProgressTest, StopAndCancelKeysStillAct) {
    term.record_marks = true;
    begin(0x10000);
    update_at(300, 0x2000);
    term.screen.clear();
    const std::string blank = "\r" + std::string(27, ' ') + "\r";

    // 13 is Ctrl-S. The key in `arriving` ends the stop, check_cancel returns false and the work
    // goes on. The progress line is erased before [STOPPED] appears and returns with the next
    // update.
    term.type("\x13");
    term.arriving.push_back('x');
    EXPECT_FALSE(check_cancel(con));
    EXPECT_EQ(term.screen, blank + "\r{BLINK}[STOPPED]\r{BLANK}");
    update_at(301, 0x4000);
    EXPECT_EQ(term.screen, blank + "\r{BLINK}[STOPPED]\r{BLANK}\rFilling 4000 of 10000 bytes");

    term.screen.clear();
    term.type("\x03");
    EXPECT_TRUE(check_cancel(con));
    EXPECT_EQ(term.screen, blank + "[CANCELLED]\r\n");
    // The cancel message has already taken the line off, so ending must not erase again: the
    // blanks would land on the line after the message.
    progress_end(con);
    EXPECT_EQ(term.screen, blank + "[CANCELLED]\r\n");
}

TEST_F(ProgressTest, ScopeEndsTheLine) {
    {
        clock.ms = 0;
        ProgressScope scope(con, "Writing", 0x100, false);
        clock.ms = 400;
        scope.update(0x80);
        EXPECT_EQ(term.screen, "\rWriting 80 of 100 bytes");
    }
    // Leaving the block ends the progress without a call to progress_end. "Writing 80 of 100
    // bytes" has 23 characters, hence 23 blanks.
    EXPECT_EQ(term.screen, "\rWriting 80 of 100 bytes\r" + std::string(23, ' ') + "\r");
    EXPECT_FALSE(con.progress.active);
}

}  // namespace
}  // namespace zv::console
