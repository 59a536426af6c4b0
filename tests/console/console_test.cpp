#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/fake_terminal.h"

namespace zv::console {
namespace {

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        bind(term, clock);
        term.ended_when_empty = false;
    }
    testing::FakeTerminal term;
    testing::FakeClock clock;
};

TEST_F(Console, WriteTurnsLineFeedsIntoCrLf) {
    console_write("A\nB");
    console_print("%s=%d\n", "x", 5);
    console_write(nullptr);
    console_put_text(nullptr);
    console_print(nullptr);
    EXPECT_EQ(term.screen, "A\r\nBx=5\r\n");
}

TEST_F(Console, PrintLongerThanItsBufferIsWhole) {
    std::string big(1200, 'z');
    console_print("%s\n", big.c_str());
    EXPECT_EQ(term.screen, big + "\r\n");
}

TEST_F(Console, CancelPoll) {
    EXPECT_FALSE(check_cancel());
    EXPECT_EQ(term.screen, "");

    term.type("ab\x03");
    EXPECT_TRUE(check_cancel());
    EXPECT_TRUE(term.keys.empty());
    EXPECT_EQ(term.screen, "[CANCELLED]\r\n");
}

TEST_F(Console, StopThenCancelOrGoOn) {
    term.record_marks = true;
    term.type("\x13");
    term.arriving.push_back(0x2E03);
    EXPECT_TRUE(check_cancel());
    EXPECT_EQ(term.screen, "\r{BLINK}[STOPPED]\r{BLANK}[CANCELLED]\r\n");

    term.screen.clear();
    term.type("\x13");
    term.arriving.push_back('x');
    EXPECT_FALSE(check_cancel());
    EXPECT_EQ(term.screen, "\r{BLINK}[STOPPED]\r{BLANK}");
}

TEST_F(Console, PauseDiscardsTypeAheadFromAKeyboard) {
    // Keys waiting when the pause starts are dropped, so the pause waits for
    // a fresh key; here none comes and the wait reads Ctrl-C.
    term.type("\x13");
    term.keys.push_back('q');
    EXPECT_TRUE(check_cancel());
}

TEST_F(Console, ScriptedKeysAreNotTypeAhead) {
    term.scripted = true;
    term.type("P2\n");
    EXPECT_FALSE(check_cancel());
    EXPECT_EQ(term.keys.size(), 3u);  // left for the line editor

    term.keys.clear();
    term.type("\x13x\x03");
    EXPECT_TRUE(check_cancel());  // the pause takes x, then Ctrl-C cancels
    EXPECT_TRUE(term.keys.empty());
}

TEST_F(Console, YesNoQuestion) {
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
        EXPECT_EQ(ask_yes_no("OK? "), c.answer) << c.keys;
        EXPECT_EQ(term.screen, c.screen) << c.keys;
    }
}

TEST_F(Console, YesNoAtEndOfInputIsNo) {
    term.ended_when_empty = true;
    EXPECT_EQ(ask_yes_no("OK? "), 'N');
}

TEST_F(Console, DelaysCountTicks) {
    struct {
        uint16_t ms;
        int ticks;
    } cases[] = {{0, 1}, {1, 2}, {55, 2}, {56, 3}, {100, 3}, {1000, 20}};
    for (const auto& c : cases) {
        clock.idles = 0;
        delay_ms(c.ms);
        EXPECT_EQ(clock.idles, c.ticks) << c.ms;
    }
}

TEST_F(Console, WaitsSpanMidnight) {
    clock.now = platform::kTicksPerDay - 1;
    delay_ms(100);
    EXPECT_EQ(clock.idles, 3);
    EXPECT_EQ(clock.now, 2u);

    clock.idles = 0;
    clock.now = platform::kTicksPerDay - 1;
    beep();
    EXPECT_EQ(clock.idles, 2);
    EXPECT_EQ(term.screen, "\a");
}

}  // namespace
}  // namespace zv::console
