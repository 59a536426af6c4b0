// The line editor and the function keys on arbitrary keys, watched through
// a teletype model of an 80-column screen. Before every key the row the
// editor works in must show the prompt, the line the editor holds and
// blanks after it, with the cursor where the editor's cursor is; every line
// handed back must be the line held when Enter was taken.
//
// Input: byte 0 the prompt length (1 to 8, so that prompt and a full line
// end before the last column), byte 1 the number of definitions (low 3
// bits), each definition as key index, length and bytes; then one byte a
// key (see key_for).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/function_keys.h"
#include "console/line_editor.h"
#include "platform/keys.h"
#include "record_model.h"
#include "support/fake_terminal.h"

namespace {

using namespace zv;
using fuzz::require;

constexpr int kColumns = 80;

// What BIOS teletype output leaves in the current row.
struct Teletype {
    std::string row = std::string(kColumns, ' ');
    int column = 0;
    int rows = 0;  // line feeds and wraps so far
    std::size_t seen = 0;

    void follow(const std::string& screen, const std::vector<std::size_t>& clears) {
        for (; seen < screen.size(); ++seen) {
            // The fake terminal's mark of a cleared screen (Ctrl-L): the
            // cursor at the top left of blank rows. Typed text may spell
            // the mark too, so only where the fake put one counts.
            static const std::string kClear = "{CLEAR}";
            if (std::find(clears.begin(), clears.end(), seen) != clears.end()) {
                row.assign(kColumns, ' ');
                column = 0;
                seen += kClear.size() - 1;
                continue;
            }
            const char c = screen[seen];
            switch (c) {
                case '\a': break;
                case '\b':
                    if (column > 0) --column;
                    break;
                case '\r': column = 0; break;
                case '\n': next_row(); break;
                default:
                    row[static_cast<std::size_t>(column++)] = c;
                    if (column == kColumns) {
                        next_row();
                        column = 0;
                    }
                    break;
            }
        }
    }
    void next_row() {
        row.assign(kColumns, ' ');
        ++rows;
    }
};

struct Watch final : console::EditWatcher {
    test_support::FakeTerminal& term;
    Teletype tty;
    std::string prompt;
    int row_of_line = -1;  // the row this call of the editor started in
    std::string held;

    Watch(test_support::FakeTerminal& t, std::string p) : term(t), prompt(std::move(p)) {}

    void before_key(const console::EditView& v) override {
        tty.follow(term.screen, term.clears);
        require(v.start <= v.cursor && v.cursor <= v.end, "the cursor stands inside the line");
        const std::size_t length = static_cast<std::size_t>(v.end - v.start);
        require(length <= console::kLineLimit, "the line holds at most 71 characters");
        if (row_of_line < 0) row_of_line = tty.rows;
        require(tty.rows == row_of_line, "prompt and line stay in one row");
        held.assign(v.start, length);
        const std::string want = prompt + held + std::string(kColumns - prompt.size() - length, ' ');
        require(tty.row == want, "the row shows the prompt, the line held and blanks after it");
        require(tty.column == static_cast<int>(prompt.size() + (v.cursor - v.start)),
                "the screen cursor is the editor's cursor");
    }
};

// Definitions hold only what the teletype shows as one glyph in one cell,
// apart from the CR that starts a line-replacing definition and the one
// that ends a submitting one: BEL, BS, LF and an inner CR move the cursor,
// as they would on the real screen, so no row could show such a line.
std::string definition_from(const uint8_t* p, std::size_t n) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i) {
        char c = static_cast<char>(p[i]);
        const bool at_edge = i == 0 || i + 1 == n;
        if (c == 0 || c == '\a' || c == '\b' || c == '\n' || (c == '\r' && !at_edge))
            c = static_cast<char>(p[i] | 0x40);
        d += c;
    }
    return d;
}

uint16_t key_for(uint8_t b) {
    using namespace platform::key;
    static const uint16_t kEditorKeys[] = {kUp,       kDown,   kLeft,     kRight,     kHome,    kEnd,
                                           kInsert,   kDelete, kCtrlLeft, kCtrlRight, kCtrlEnd, kCtrlHome,
                                           kShiftTab, kPageUp, kPageDown, kEscape,    kEnter,   kBackspace,
                                           kTab,      kCtrlC,  kCtrlS,    0x1E00 /* Alt-A */};
    if (b < 0x80) return test_support::FakeTerminal::word_for(b);
    if (b < 0x80 + console::kFunctionKeyCount) {
        static const console::FunctionKeyTable table;
        return table.keys[b - 0x80].code;
    }
    return kEditorKeys[(b - 0x80 - console::kFunctionKeyCount) % (sizeof kEditorKeys / sizeof kEditorKeys[0])];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    test_support::FakeTerminal term;
    test_support::FakeClock clock;
    console::Console con{term, clock};

    const std::size_t prompt_length = data[0] % 8 + 1;
    const std::string prompt = std::string("P3BCU3>>").substr(0, prompt_length);
    std::size_t at = 2;
    for (int n = data[1] & 7; n > 0 && at + 2 <= size; --n) {
        console::FunctionKey& key = con.function_keys.keys[data[at] % console::kFunctionKeyCount];
        const std::size_t length = std::min<std::size_t>(data[at + 1] % 32, size - at - 2);
        con.function_keys.define(key, definition_from(data + at + 2, length).c_str());
        at += 2 + length;
    }
    for (; at < size; ++at) term.press(key_for(data[at]));

    Watch watch(term, prompt);
    char line[console::kLineLimit + 1];
    for (;;) {
        watch.row_of_line = -1;
        watch.held.clear();
        const bool got = console::read_line(con, line, prompt.c_str(), &watch);
        if (!got) {
            require(watch.held.empty(), "input ends the editor only on an empty line");
            break;
        }
        require(watch.held == line, "the line returned is the line held at Enter");
        if (!watch.held.empty())
            require(con.history.count() > 0 && watch.held == con.history.line(con.history.count() - 1),
                    "a line entered is the newest in the history");
        watch.tty.follow(term.screen, term.clears);
        require(watch.tty.column == 0 && watch.tty.rows == watch.row_of_line + 1, "Enter ends the row");
    }
    require(term.keys.empty(), "every key is read");
    return 0;
}
