#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/line_editor.h"
#include "platform/keys.h"
#include "support/fake_terminal.h"

namespace zv::console {
namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { term.ended_when_empty = false; }
    test_support::FakeTerminal term;
    test_support::FakeClock clock;
    Console con{term, clock};
};

TEST_F(ConsoleTest, WriteTurnsLineFeedsIntoCrLf) {
    console_write(con, "A\nB");
    console_print(con, "%s=%d\n", "x", 5);
    // Null text and a null format add nothing to the screen.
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

    // The poll takes the ordinary keys in front of Ctrl-C too, so the queue ends up empty.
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
            test_support::FakeTerminal t;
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
    // Goes in `arriving` because the pause drops keys already waiting. The low byte, 03, is
    // Ctrl-C.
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

// Keys other than y and n are neither echoed nor taken, and Enter before an answer is ignored. In
// "n\bY\r" the backspace wipes the n, so Y counts. The result is upper case however it was typed.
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

// The keys a read gets from here on, held ones first, up to the end of
// input, as text.
std::string keys_left(Console& con) {
    std::string left;
    for (uint16_t key = wait_key(con); !(key == platform::key::kCtrlC && input_ended(con)); key = wait_key(con))
        left += static_cast<char>(key & 0xFF);
    return left;
}

// A script answers with a line: the answer forms, blanks around them, and
// lines that are no answer, which answer N and are left whole, in order,
// for the next read (Enter is kept as CR).
TEST_F(ConsoleTest, ScriptedYesNoTakesALine) {
    const std::string blanks(kLineLimit - 1, ' ');
    struct {
        std::string keys;
        char answer;
        std::string shown;
        std::string left;
    } cases[] = {
        {"y\rQN\r", 'Y', "y", "QN\r"},
        {"Y\r", 'Y', "Y", ""},
        {"yes\r", 'Y', "yes", ""},
        {"YES\r", 'Y', "YES", ""},
        {"Yes\r", 'Y', "Yes", ""},  // any case
        {" \tyes \r", 'Y', "yes", ""},
        {"n\rQY\r", 'N', "n", "QY\r"},
        {"N\r", 'N', "N", ""},
        {"no\r", 'N', "no", ""},
        {"NO\r", 'N', "NO", ""},
        {"  nO\t\r", 'N', "nO", ""},
        // Blanks up to a command line's length, and one more.
        {blanks + "y\r", 'Y', "y", ""},
        {blanks + " y\r", 'N', "n", blanks + " y\r"},
        // Not answers.
        {"Lmy.hex\r=1\r", 'N', "n", "Lmy.hex\r=1\r"},
        {"yesterday\r", 'N', "n", "yesterday\r"},
        {"ye\r", 'N', "n", "ye\r"},
        {"y y\r", 'N', "n", "y y\r"},
        {"\rY\r", 'N', "n", "\rY\r"},
        {"n\bY\r", 'N', "n", "n\bY\r"},
        {"\x03y\r", 'N', "n", "\x03y\r"},
        // Input that ends: no line is no; an answer not ended by Enter is
        // none; a line that is no answer is still the next one read.
        {"", 'N', "", ""},
        {"y", 'N', "y", ""},
        {"Lx", 'N', "n", "Lx"},
    };
    term.scripted = true;
    term.ended_when_empty = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        term.screen.clear();
        term.keys.clear();
        term.type(c.keys);
        EXPECT_EQ(ask_yes_no(con, "OK? "), c.answer);
        EXPECT_EQ(term.screen, "OK? " + c.shown + "\r\n");
        EXPECT_EQ(keys_left(con), c.left);
        EXPECT_TRUE(con.held_keys.empty());
    }
}

// The line a question did not take comes before the device's keys for
// every reader: a cancel poll sees its keys rather than those after it, a
// second question reads it again, input has not ended while it waits, and
// the command line gets it whole.
TEST_F(ConsoleTest, LineAQuestionLeftComesFirst) {
    term.scripted = true;
    term.ended_when_empty = true;
    term.type("\x03Q\r");
    EXPECT_EQ(ask_yes_no(con, "A? "), 'N');
    EXPECT_TRUE(check_cancel(con));

    term.keys.clear();
    con.held_keys.clear();
    term.type("Lx\r\x03");
    EXPECT_EQ(ask_yes_no(con, "A? "), 'N');
    EXPECT_FALSE(check_cancel(con));
    EXPECT_EQ(round_key(con), 'L');
    EXPECT_EQ(ask_yes_no(con, "B? "), 'N');
    char line[kLineLimit + 1];
    EXPECT_TRUE(read_line(con, line, ">"));
    EXPECT_STREQ(line, "Lx");
    EXPECT_TRUE(check_cancel(con));

    term.keys.clear();
    term.type("q");
    EXPECT_EQ(ask_yes_no(con, "C? "), 'N');
    EXPECT_FALSE(input_ended(con));
    EXPECT_TRUE(read_line(con, line, ">"));
    EXPECT_STREQ(line, "q");
    EXPECT_TRUE(input_ended(con));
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
        EXPECT_EQ(ticks_for_ms(c.ms), static_cast<uint32_t>(c.ticks)) << c.ms;
    }
}

TEST_F(ConsoleTest, WaitsSpanMidnight) {
    clock.now = platform::kTicksPerDay - 1;
    delay_ms(con, 100);
    EXPECT_EQ(clock.idles, 3);
    // Three ticks from the last one of the day: 0, 1, 2.
    EXPECT_EQ(clock.now, 2u);

    clock.idles = 0;
    clock.now = platform::kTicksPerDay - 1;
    beep(con);
    EXPECT_EQ(clock.idles, 2);
    EXPECT_EQ(term.screen, "\a");
}

}  // namespace
}  // namespace zv::console
