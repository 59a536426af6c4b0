#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/function_keys.h"
#include "console/history.h"
#include "platform/keys.h"
#include "support/fake_terminal.h"

namespace zv::console {
namespace {

namespace key = platform::key;

struct NamedKey {
    const char* name;
    uint16_t word;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", key::kEnter},
    {"Esc", key::kEscape},
    {"BS", key::kBackspace},
    {"Tab", key::kTab},
    {"STab", key::kShiftTab},
    {"Up", key::kUp},
    {"Down", key::kDown},
    {"Left", key::kLeft},
    {"Right", key::kRight},
    {"Home", key::kHome},
    {"End", key::kEnd},
    {"Ins", key::kInsert},
    {"Del", key::kDelete},
    {"CLeft", key::kCtrlLeft},
    {"CRight", key::kCtrlRight},
    {"CEnd", key::kCtrlEnd},
    {"CHome", key::kCtrlHome},
    {"F1", key::kF1},
    {"F4", key::kF1 + 0x300},
    {"F5", key::kF1 + 0x400},
    {"F10", key::kF1 + 0x900},
    {"CtrlC", key::kCtrlC},
    {"Del7F", 0x0E7F},
    {"E9", 0x00E9},
    // Typed on a UTF-8 terminal: ♥, ○, ← and ⌂.
    {"Heart", platform::typed_control_word(0x03)},
    {"Circle", platform::typed_control_word(0x09)},
    {"Arrow", platform::typed_control_word(0x1B)},
    {"House", 0x007F},
    {"CtrlZ", 0x2C1A},
    {"CtrlL", 0x260C},
    {"Resumed", key::kResumed},
};

// Keys written as text, with <Name> for the keys above.
void press_keys(test_support::FakeTerminal& term, const std::string& script) {
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '<') {
            std::size_t close = script.find('>', i);
            std::string name = script.substr(i + 1, close - i - 1);
            bool found = false;
            for (const NamedKey& k : kNamedKeys) {
                if (name == k.name) {
                    term.press(k.word);
                    found = true;
                }
            }
            ASSERT_TRUE(found) << name;
            i = close;
        } else {
            term.press(static_cast<unsigned char>(script[i]));
        }
    }
}

class LineEditorTest : public ::testing::Test {
protected:
    test_support::FakeTerminal term;
    test_support::FakeClock clock;
    Console con{term, clock};
    char line[72];

    void SetUp() override { std::memset(line, '#', sizeof line); }

    // Runs one read_line over the script; returns the screen bytes it wrote.
    std::string edit(const std::string& script) {
        term.screen.clear();
        press_keys(term, script);
        EXPECT_TRUE(read_line(con, line, ">"));
        return term.screen;
    }
};

struct EditCase {
    const char* what;
    const char* keys;
    const char* line;
    const char* screen;
};

// Each case ends with Enter; the screen is everything read_line wrote.
const EditCase kEditCases[] = {
    {"typing", "abc<Enter>", "abc", ">abc\r\n"},
    {"enter mid-line returns the whole line", "abc<Left><Left><Enter>", "abc", ">abc\b\b\r\n"},
    {"overwrite in the middle", "abc<Left><Left>X<Enter>", "aXc", ">abc\b\bX\r\n"},
    {"insert in the middle", "abc<Left><Left><Ins>X<Enter>", "aXbc", ">abc\b\bXbc\b\b\r\n"},
    {"insert at line end extends", "ab<Ins>c<Enter>", "abc", ">abc\r\n"},
    {"backspace at line end", "abc<BS><Enter>", "ab", ">abc\b \b\r\n"},
    {"backspace in overwrite leaves a blank", "abc<Left><Left><BS>X<Enter>", "Xbc", ">abc\b\b\b \bX\r\n"},
    {"backspace in insert closes up", "abc<Left><Left><Ins><BS>X<Enter>", "Xbc", ">abc\b\b\b \bbc \b\b\bXbc\b\b\r\n"},
    {"backspace at line start", "a<Left><BS><Enter>", "a", ">a\b\r\n"},
    {"delete in the middle", "abc<Home><Del><Enter>", "bc", ">abc\r>bc \b\b\b\r\n"},
    {"delete at line end", "abc<Del><Enter>", "abc", ">abc\r\n"},
    {"left at start, right at end", "<Left>ab<Right><Enter>", "ab", ">ab\r\n"},
    {"right rewrites the character", "abc<Home><Right>X<Enter>", "aXc", ">abc\r>aX\r\n"},
    {"home at start writes nothing", "<Home>a<Home><Home><Enter>", "a", ">a\r>\r\n"},
    {"end", "abc<Home><End><End><Enter>", "abc", ">abc\r>abc\r\n"},
    {"tab stops at line end", "abcde<Home><Tab><Enter>", "abcde", ">abcde\r>abcde\r\n"},
    {"tab moves ten", "abcdefghijkl<Home><Tab>X<Enter>", "abcdefghijXl", ">abcdefghijkl\r>abcdefghijX\r\n"},
    {"shift-tab moves ten, then to start", "abcdefghijkl<STab><STab>X<Enter>", "Xbcdefghijkl",
     ">abcdefghijkl\b\b\b\b\b\b\b\b\b\b\b\bX\r\n"},
    {"ctrl-end erases to line end", "abcde<Left><Left><Left><CEnd>X<Enter>", "abX", ">abcde\b\b\b   \b\b\bX\r\n"},
    {"escape from line end", "abc<Esc>x<Enter>", "x", ">abc\r>   \r>x\r\n"},
    {"escape from line start", "abc<Home><CHome>x<Enter>", "x", ">abc\r>   \r>x\r\n"},
    {"ctrl-c and unbound keys are ignored", "a<CtrlC><F5><Del7F><E9>b<Enter>", "ab", ">ab\r\n"},
    {"typed control glyphs are no control keys", "a<Heart><Circle><Arrow><House>b<Enter>", "ab", ">ab\r\n"},
    {"blank to tilde are typed, 1F is not",
     "a ~\x1f"
     "b<Enter>",
     "a ~b", ">a ~b\r\n"},
    // A separator inserted after each move shows where the cursor stopped.
    {"ctrl-left by words", "load f.hex<CLeft><Ins>_<CLeft>_<CLeft>_<CLeft><Enter>", "_load _f._hex",
     ">load f.hex\b\b\b_hex\b\b\b\b\b\b_f._hex\b\b\b\b\b\b\b\b\b\b\b\b"
     "_load _f._hex\b\b\b\b\b\b\b\b\b\b\b\b\r\n"},
    {"ctrl-left over trailing separators", "ab, <CLeft>X<Enter>", "Xb, ", ">ab, \b\b\b\bX\r\n"},
    {"ctrl-left with only separators before", "  ab<Left><Left><CLeft>X<Enter>", "  Xb", ">  ab\b\bX\r\n"},
    {"ctrl-right by words", "d  100,20<Home><CRight><Ins>Q<CRight>R<CRight><Enter>", "d  Q100,R20",
     ">d  100,20\r>d  Q100,20\b\b\b\b\b\b100,R20\b\b\r\n"},
    {"function key typing in insert mode", "abc<Left><Ins><F4><Enter>", "abxyc", ">abc\b\r>   \r>abxyc\b\r\n"},
    {"function key typing in overwrite mode", "abcd<Home><Right><F4><Enter>", "axyd", ">abcd\r>a\r>    \r>axyd\b\r\n"},
    {"function key that submits", "ab<F10>", "abqn", ">ab\r>  \r>abqn\r\n"},
    {"line-replacing function key", "1A00 FF<Home><F1>", "c1A00 m", ">1A00 FF\r>\r>       \r>c1A00 m\r\n"},
};

TEST_F(LineEditorTest, KeysGiveLineAndScreen) {
    ASSERT_TRUE(con.function_keys.load(*con.function_keys.find(key::kF1 + 0x300), "xy"));
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.what);
        std::string screen = edit(c.keys);
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(screen, c.screen);
        EXPECT_TRUE(term.keys.empty());
    }
}

// On a terminal: stopped and continued, the prompt and the line are drawn
// again with the cursor where it was, once; Ctrl-Z stops the program,
// Ctrl-L clears the screen, and both draw the line again.
TEST_F(LineEditorTest, RedrawnAfterStopAndCtrlL) {
    const struct {
        const char* what;
        const char* keys;
        bool screen_is_terminal;
        const char* line;
        const char* screen;
        int stops;
    } cases[] = {
        {"continued mid-line", "=123<Left><Left><Resumed>X<Enter>", true, "=1X3", ">=123\b\b\r>=123\b\bX\r\n", 0},
        {"continued on an empty line", "<Resumed>a<Enter>", true, "a", ">\r>a\r\n", 0},
        {"continued in insert mode", "ab<Home><Ins><Resumed>c<Enter>", true, "cab", ">ab\r>\r>ab\b\bcab\b\b\r\n", 0},
        {"ctrl-z stops, drawn again once", "ab<Left><CtrlZ>c<Enter>", true, "ac", ">ab\b\r>ab\bc\r\n", 1},
        {"ctrl-z as a byte",
         "ab\x1a"
         "c<Enter>",
         true, "abc", ">ab\r>abc\r\n", 1},
        {"ctrl-l clears", "ab<Left><CtrlL>c<Enter>", true, "ac", ">ab\b{CLEAR}\r>ab\bc\r\n", 0},
        {"ctrl-l with no screen to clear", "ab<CtrlL>c<Enter>", false, "abc", ">ab\r\n\r>abc\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        term.output_terminal = c.screen_is_terminal;
        term.stops = 0;
        std::string screen = edit(c.keys);
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(screen, c.screen);
        EXPECT_EQ(term.stops, c.stops);
        EXPECT_TRUE(term.keys.empty());
    }
}

// Continued before the line started, the program has drawn everything
// since: the prompt is not drawn twice.
TEST_F(LineEditorTest, ContinuedBeforeTheLineDrawsNothingMore) {
    term.resumed = true;
    EXPECT_EQ(edit("a<Enter>"), ">a\r\n");
}

// A script's Ctrl-Z and Ctrl-L are bytes that mean nothing: no stop, no
// clearing, nothing drawn.
TEST_F(LineEditorTest, ScriptedCtrlZAndCtrlLMeanNothing) {
    term.scripted = true;
    term.resumed = true;
    EXPECT_EQ(edit("a\x1a<CtrlZ>\x0c<CtrlL>b<Enter>"), ">ab\r\n");
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(term.stops, 0);
}

TEST_F(LineEditorTest, LineLimitInBothModes) {
    std::string full(71, 'a');
    full[70] = 'z';

    // The 72nd character is ignored in overwrite mode.
    std::string screen = edit(full + "b<Enter>");
    EXPECT_EQ(std::string(line), full);
    EXPECT_EQ(screen, ">" + full + "\r\n");

    // Insert on a full line: the line shifts right and its last character
    // drops off.
    screen = edit(full + "<Home><Ins>X<Enter>");
    std::string shifted = "X" + full.substr(0, 70);
    EXPECT_EQ(std::string(line), shifted);
    EXPECT_EQ(screen, ">" + full + "\r>X" + full.substr(0, 70) + std::string(70, '\b') + "\r\n");

    // Insert at the very last position replaces the last character.
    edit(full + "<Left><Ins>X<Enter>");
    EXPECT_EQ(std::string(line), full.substr(0, 70) + "X");

    // Insert mode at the limit, cursor at line end: ignored as in overwrite.
    edit(full + "<Ins>X<Enter>");
    EXPECT_EQ(std::string(line), full);
}

// A line that lost a character to the limit comes back marked, so that a
// script does not run some other line than it typed; erasing the whole
// line clears the mark.
TEST_F(LineEditorTest, LostCharactersMarkTheLine) {
    ASSERT_TRUE(con.function_keys.load(*con.function_keys.find(key::kF1 + 0x300), "xy"));
    const std::string s69(69, 'a'), s70(70, 'a'), s71(71, 'a');
    const struct {
        const char* what;
        std::string keys;
        bool cut;
    } cases[] = {
        {"71 typed", s71 + "<Enter>", false},
        {"72nd ignored", s71 + "b<Enter>", true},
        {"ignored, then erased before Enter", s71 + "b<BS><Enter>", true},
        {"insert into 70", s70 + "<Home><Ins>X<Enter>", false},
        {"insert pushes the last off", s71 + "<Home><Ins>X<Enter>", true},
        {"insert on the last position", s71 + "<Left><Ins>X<Enter>", true},
        {"insert at the end of a full line", s71 + "<Ins>X<Enter>", true},
        {"overwrite inside a full line", s71 + "<Home>X<Enter>", false},
        {"escape erases the loss", s71 + "b<Esc>ab<Enter>", false},
        {"ctrl-home erases the loss", s71 + "b<CHome>ab<Enter>", false},
        {"history recall replaces the line", s71 + "b<Up><Enter>", false},
        {"typed key to 71", s69 + "<F4><Enter>", false},
        {"typed key past 71", s70 + "<F4><Enter>", true},
        {"typed key inserted to 71", s69 + "<Home><Ins><F4><Enter>", false},
        {"typed key pushes the tail off", s70 + "<Home><Ins><F4><Enter>", true},
        // F1 makes "c<word> m" and submits it.
        {"template to 71", std::string(68, 'w') + "<F1>", false},
        {"template past 71", s69 + "<F1>", true},
    };
    con.history.add("h");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        press_keys(term, c.keys);
        bool cut = !c.cut;
        EXPECT_TRUE(read_line(con, line, ">", nullptr, &cut));
        EXPECT_EQ(cut, c.cut);
        EXPECT_TRUE(term.keys.empty());
    }
}

TEST_F(LineEditorTest, CursorShapeFollowsMode) {
    term.record_marks = true;
    std::string screen = edit("a<Ins>b<Ins><Enter>");
    EXPECT_EQ(screen, ">{C1}{C0}a{C1}{C0}{C2}{C0}b{C2}{C0}{C1}{C0}\r\n");
    // Every line starts in overwrite mode.
    screen = edit("<Ins><Enter>");
    EXPECT_EQ(screen, ">{C1}{C0}{C2}{C0}\r\n");
}

TEST_F(LineEditorTest, HistoryStoresDistinctConsecutiveLines) {
    for (const char* keys : {"p1<Enter>", "p1<Enter>", "<Enter>", "u0<Enter>", "p1<Enter>"}) edit(keys);
    ASSERT_EQ(con.history.count(), 3u);
    EXPECT_STREQ(con.history.line(0), "p1");
    EXPECT_STREQ(con.history.line(1), "u0");
    EXPECT_STREQ(con.history.line(2), "p1");
    EXPECT_EQ(con.history.line(3), nullptr);

    // Case matters.
    con.history.add("P1");
    EXPECT_EQ(con.history.count(), 4u);
}

TEST_F(LineEditorTest, HistoryKeepsFiftyNewest) {
    for (int i = 0; i < 51; ++i) con.history.add(("line" + std::to_string(i)).c_str());
    ASSERT_EQ(con.history.count(), kHistorySize);
    EXPECT_STREQ(con.history.line(0), "line1");
    EXPECT_STREQ(con.history.line(49), "line50");

    std::string ups;
    for (int i = 0; i < 50; ++i) ups += "<Up>";
    edit(ups + "<Enter>");
    EXPECT_STREQ(line, "line1");
    // That line went back in as the newest, so line2 is now the oldest;
    // an Up beyond it does nothing.
    edit(ups + "<Up><Enter>");
    EXPECT_STREQ(line, "line2");
}

TEST_F(LineEditorTest, HistoryRecallScreen) {
    con.history.add("aa");
    con.history.add("bbb");

    // From a fresh line nothing needs erasing; each later recall erases
    // what is shown; going down past the newest gives an empty line.
    std::string screen = edit("<Up><Up><Down><Down><Down><Enter>");
    EXPECT_STREQ(line, "");
    EXPECT_EQ(screen,
              ">\r>bbb"
              "\r>   \r>aa"
              "\r>  \r>bbb"
              "\r>   \r>"
              "\r\n");

    // The line being typed is not kept; Up from line start erases the
    // whole shown line without a CR first.
    screen = edit("xyz<Home><Up><Down><Enter>");
    EXPECT_STREQ(line, "");
    EXPECT_EQ(screen, ">xyz\r>   \r>bbb\r>   \r>\r\n");

    // A recalled line can be edited and is entered as a new line.
    edit("<Up><Up>x<Enter>");
    EXPECT_STREQ(line, "aax");
    EXPECT_STREQ(con.history.line(con.history.count() - 1), "aax");
}

TEST_F(LineEditorTest, RecalledLongLineIsCut) {
    con.history.add(std::string(100, 'h').c_str());
    edit("<Up><Enter>");
    EXPECT_EQ(std::string(line), std::string(71, 'h'));
}

TEST_F(LineEditorTest, FunctionKeySubmitsIntoHistory) {
    edit("<F10>");
    EXPECT_STREQ(line, "qn");
    ASSERT_EQ(con.history.count(), 1u);
    EXPECT_STREQ(con.history.line(0), "qn");
}

TEST_F(LineEditorTest, ExpansionIsCutAtTheLimit) {
    FunctionKey& f4 = *con.function_keys.find(key::kF1 + 0x300);
    // Typed past the limit from the middle of a full line, in both modes.
    ASSERT_TRUE(con.function_keys.load(f4, std::string(200, 'x').c_str()));
    std::string full(71, 'a');
    edit(full + "<STab><Ins><F4>Z<Enter>");
    EXPECT_EQ(std::string(line), std::string(61, 'a') + std::string(10, 'x'));
    edit(full + "<STab><F4><Enter>");
    EXPECT_EQ(std::string(line), std::string(61, 'a') + std::string(10, 'x'));

    // A template whose expansion ends in CR past the limit still submits.
    ASSERT_TRUE(con.function_keys.load(f4, ("\r%0%0" + std::string(80, 'y') + "\r").c_str()));
    std::string screen = edit("ab<F4>");
    EXPECT_EQ(std::string(line), "abab" + std::string(67, 'y'));
    EXPECT_EQ(screen, ">ab\r>  \r>abab" + std::string(67, 'y') + "\r\n");
}

TEST_F(LineEditorTest, EndOfInput) {
    // Nothing typed: no line.
    term.screen.clear();
    EXPECT_FALSE(read_line(con, line, ">"));
    EXPECT_EQ(term.screen, ">");
    EXPECT_EQ(con.history.count(), 0u);

    // A partly typed line is taken as if Enter had been pressed; its last
    // key is not lost.
    term.screen.clear();
    press_keys(term, "p1 u0");
    EXPECT_TRUE(read_line(con, line, ">"));
    EXPECT_STREQ(line, "p1 u0");
    EXPECT_EQ(term.screen, ">p1 u0\r\n");
    ASSERT_EQ(con.history.count(), 1u);

    // A line typed and erased again counts as nothing typed.
    press_keys(term, "ab<Esc>");
    EXPECT_FALSE(read_line(con, line, ">"));
}

}  // namespace
}  // namespace zv::console
