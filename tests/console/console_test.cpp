#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/fake_terminal.h"

namespace zv::console {
namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { term.ended_when_empty = false; }
    testing::FakeTerminal term;
    testing::FakeClock clock;
    Console con{term, clock};
};

TEST_F(ConsoleTest, WriteTurnsLineFeedsIntoCrLf) {
    console_write(con, "A\nB");
    console_print(con, "%s=%d\n", "x", 5);
    console_write(con, nullptr);
    console_put_text(con, nullptr);
    console_print(con, nullptr);
    EXPECT_EQ(term.screen, "A\r\nBx=5\r\n");
}

TEST_F(ConsoleTest, PrintLongerThanItsBufferIsWhole) {
    std::string big(1200, 'z');
    console_print(con, "%s\n", big.c_str());
    EXPECT_EQ(term.screen, big + "\r\n");
    // The longest text the buffer holds, and the shortest it does not.
    for (std::size_t n : {kPrintBufferSize - 1, kPrintBufferSize}) {
        term.screen.clear();
        const std::string text(n, 'y');
        console_print(con, "%s", text.c_str());
        EXPECT_EQ(term.screen, text) << n;
    }
}

TEST_F(ConsoleTest, CancelPoll) {
    EXPECT_FALSE(check_cancel(con));
    EXPECT_EQ(term.screen, "");

    term.type("ab\x03");
    EXPECT_TRUE(check_cancel(con));
    EXPECT_TRUE(term.keys.empty());
    EXPECT_EQ(term.screen, "[CANCELLED]\r\n");
}

// On a terminal whatever is printed is out at once, before the work that
// follows it; a script's screen waits for a read that waits, or a full
// block. Single characters wait for the key read after them.
TEST_F(ConsoleTest, PrintedTextIsOutAtOnceOnATerminal) {
    const struct {
        const char* name;
        void (*print)(Console&);
    } prints[] = {
        {"write", [](Console& c) { console_write(c, "Filling 2000 bytes\n"); }},
        {"print", [](Console& c) { console_print(c, "%s\n", "Checking P1U0 as 2764"); }},
        {"put text", [](Console& c) { console_put_text(c, "P1U0>"); }},
        {"new line", [](Console& c) { console_new_line(c); }},
    };
    for (const bool scripted : {false, true}) {
        for (const auto& p : prints) {
            SCOPED_TRACE(std::string(p.name) + (scripted ? " scripted" : " on a terminal"));
            testing::FakeTerminal t;
            t.scripted = scripted;
            Console c{t, clock};
            p.print(c);
            EXPECT_FALSE(t.screen.empty());
            EXPECT_EQ(t.shown, scripted ? 0 : t.screen.size());
            EXPECT_EQ(t.flushes, scripted ? 0 : 1);
        }
    }
    term.scripted = false;
    console_put_char(con, 'x');
    EXPECT_EQ(term.flushes, 0);
}

// The quiet poll takes a Ctrl-C and says so, showing and counting nothing;
// a script's other keys stay for the read that waits for them.
TEST_F(ConsoleTest, QuietCancel) {
    EXPECT_FALSE(quiet_cancel(con));
    term.type("ab\x03");
    EXPECT_TRUE(quiet_cancel(con));
    EXPECT_TRUE(term.keys.empty());
    EXPECT_EQ(term.screen, "");
    EXPECT_EQ(con.cancels, 0u);

    term.scripted = true;
    term.type("x\x03");
    EXPECT_FALSE(quiet_cancel(con));
    EXPECT_EQ(term.keys.size(), 2u);
    term.keys.pop_front();
    EXPECT_TRUE(quiet_cancel(con));
    EXPECT_TRUE(term.keys.empty());
    EXPECT_EQ(con.cancels, 0u);
}

TEST_F(ConsoleTest, StopThenCancelOrGoOn) {
    term.record_marks = true;
    term.type("\x13");
    term.arriving.push_back(0x2E03);
    EXPECT_TRUE(check_cancel(con));
    EXPECT_EQ(term.screen, "\r{BLINK}[STOPPED]\r{BLANK}[CANCELLED]\r\n");

    term.screen.clear();
    term.type("\x13");
    term.arriving.push_back('x');
    EXPECT_FALSE(check_cancel(con));
    EXPECT_EQ(term.screen, "\r{BLINK}[STOPPED]\r{BLANK}");
}

TEST_F(ConsoleTest, PauseDiscardsTypeAheadFromAKeyboard) {
    // Keys waiting when the pause starts are dropped, so the pause waits for
    // a fresh key; here none comes and the wait reads Ctrl-C.
    term.type("\x13");
    term.keys.push_back('q');
    EXPECT_TRUE(check_cancel(con));
}

TEST_F(ConsoleTest, ScriptedKeysAreNotTypeAhead) {
    term.scripted = true;
    term.type("P2\n");
    EXPECT_FALSE(check_cancel(con));
    EXPECT_EQ(term.keys.size(), 3u);  // left for the line editor

    term.keys.clear();
    term.type("\x13x\x03");
    EXPECT_TRUE(check_cancel(con));  // the pause takes x, then Ctrl-C cancels
    EXPECT_TRUE(term.keys.empty());
}

TEST_F(ConsoleTest, YesNoQuestion) {
    struct {
        const char* keys;
        char answer;
        const char* screen;
    } cases[] = {
        {"xy\r", 'Y', "OK? y\r\n"},
        {"\rn\r", 'N', "OK? n\r\n"},
        {"n\bY\r", 'Y', "OK? n\b \bY\r\n"},
        {"yq\r", 'Y', "OK? y\r\n"},
    };
    for (const auto& c : cases) {
        term.screen.clear();
        term.keys.clear();
        term.type(c.keys);
        EXPECT_EQ(ask_yes_no(con, "OK? "), c.answer) << c.keys;
        EXPECT_EQ(term.screen, c.screen) << c.keys;
    }
}

TEST_F(ConsoleTest, YesNoAtEndOfInputIsNo) {
    term.ended_when_empty = true;
    EXPECT_EQ(ask_yes_no(con, "OK? "), 'N');
    // Only Enter answers: a Y that input ended after is no answer.
    term.type("y");
    EXPECT_EQ(ask_yes_no(con, "OK? "), 'N');
}

TEST_F(ConsoleTest, DelaysCountTicks) {
    struct {
        uint16_t ms;
        int ticks;
    } cases[] = {{0, 1}, {1, 2}, {55, 2}, {56, 3}, {100, 3}, {1000, 20}};
    for (const auto& c : cases) {
        clock.idles = 0;
        delay_ms(con, c.ms);
        EXPECT_EQ(clock.idles, c.ticks) << c.ms;
    }
}

TEST_F(ConsoleTest, WaitsSpanMidnight) {
    clock.now = platform::kTicksPerDay - 1;
    delay_ms(con, 100);
    EXPECT_EQ(clock.idles, 3);
    EXPECT_EQ(clock.now, 2u);

    clock.idles = 0;
    clock.now = platform::kTicksPerDay - 1;
    beep(con);
    EXPECT_EQ(clock.idles, 2);
    EXPECT_EQ(term.screen, "\a");
}

}  // namespace
}  // namespace zv::console
