// The line editor. The cursor is never positioned directly: it goes left by
// BS, to the line's start by CR and the prompt, and right by writing again
// the characters it passes, so the screen is right on any teletype.
#include "console/line_editor.h"

#include <cstring>
#include <new>

#include "console/console.h"
#include "console/function_keys.h"
#include "console/history.h"
#include "platform/keys.h"

namespace zv::console {

namespace {

// The editing state of one call.
struct Editor {
    // Between keys start <= cursor <= end <= start + kLineLimit holds, and the screen's cursor
    // stands where `cursor` points. The byte at `end` is not kept zero while editing; code that
    // needs a C string writes it first.
    Console& con;
    const char* prompt;
    char* start;
    char* cursor;
    char* end;
    bool insert;
    // Index of the history line being shown; history.count() stands for the new line below the
    // newest entry. Lines are added only when editing finishes, so the count stays put during a
    // call.
    std::size_t history_position;
    bool cut = false;  // a character was lost to the line limit
};

void write_range(Console& con, const char* from, const char* to) {
    for (const char* p = from; p < to; ++p) console_put_char(con, *p);
}

void write_repeated(Console& con, char c, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) console_put_char(con, c);
}

// Leaves the screen's cursor on the first character of the line, wherever it stood before.
// e.cursor is untouched, so the caller must bring it into agreement.
void write_prompt_line_start(const Editor& e) {
    console_put_char(e.con, '\r');
    console_put_text(e.con, e.prompt);
}

bool is_separator(unsigned char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '\v':
        case '\f': return true;
        default: break;
    }
    if (c < 0x21 || c > 0x7E) return false;
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    return !letter && !digit;
}

// The whole line goes, and with it whatever it had lost.
void erase_shown_line(Editor& e) {
    // Only the screen is cleared: cursor and end still describe the old line, and the caller must
    // reset them afterwards.
    if (e.cursor != e.start) write_prompt_line_start(e);
    write_repeated(e.con, ' ', static_cast<std::size_t>(e.end - e.start));
    write_prompt_line_start(e);
    e.cut = false;
}

// Puts a history line into the buffer (never more than the line limit, so
// a long line handed to history_add cannot overrun it) and shows it.
void show_history_line(Editor& e, const char* text) {
    // The text is written from the screen's current position, so erase_shown_line() must have run
    // first.
    std::size_t length = strnlen(text, kLineLimit);
    std::memcpy(e.start, text, length);
    e.end = e.cursor = e.start + length;
    write_range(e.con, e.start, e.end);
}

void type_character(Editor& e, char c) {
    if (e.insert && e.cursor < e.end) {
        // On a full line `end` stays, so the move below carries one byte less and the last
        // character is overwritten. Otherwise `end` grows first: typing x after the a of "abc"
        // takes the length from 3 to 4 and moves the two bytes "bc".
        bool full = static_cast<std::size_t>(e.end - e.start) >= kLineLimit;
        if (full) e.cut = true;  // the last character drops off
        if (!full) ++e.end;
        std::memmove(e.cursor + 1, e.cursor, static_cast<std::size_t>(e.end - e.cursor - 1));
        *e.cursor++ = c;
        console_put_char(e.con, c);
        write_range(e.con, e.cursor, e.end);
        write_repeated(e.con, '\b', static_cast<std::size_t>(e.end - e.cursor));
        return;
    }
    // Reached when overwriting, or when inserting at the end of the line. Overwriting within a
    // full line is still allowed, since only the cursor's position is tested.
    if (static_cast<std::size_t>(e.cursor - e.start) >= kLineLimit) {
        e.cut = true;
        return;
    }
    *e.cursor++ = c;
    console_put_char(e.con, c);
    if (e.cursor > e.end) e.end = e.cursor;
}

void delete_at_cursor(Editor& e) {
    if (e.cursor >= e.end) return;
    std::memmove(e.cursor, e.cursor + 1, static_cast<std::size_t>(e.end - e.cursor - 1));
    --e.end;
    write_range(e.con, e.cursor, e.end);
    // The blank covers the old last character, hence the extra BS below. Deleting the b of "abcd"
    // writes "cd" and a blank, then goes back three.
    console_put_char(e.con, ' ');
    write_repeated(e.con, '\b', static_cast<std::size_t>(e.end - e.cursor) + 1);
}

void backspace(Editor& e) {
    if (e.cursor == e.start) return;
    console_put_text(e.con, "\b \b");
    if (e.cursor == e.end) {
        --e.cursor;
        --e.end;
        return;
    }
    // Within the line, overwrite mode leaves a blank in place of the character, while insert mode
    // deletes that blank and closes the gap.
    --e.cursor;
    *e.cursor = ' ';
    if (e.insert) delete_at_cursor(e);
}

void word_left(Editor& e) {
    if (e.cursor == e.start) return;
    char* target = e.cursor;
    while (target > e.start && is_separator(static_cast<unsigned char>(target[-1]))) --target;
    // The cursor then stays where it is. In "ab cd" it goes from the end to the c, and from there
    // to the a.
    if (target == e.start) return;  // only separators before the cursor
    while (target > e.start && !is_separator(static_cast<unsigned char>(target[-1]))) --target;
    write_repeated(e.con, '\b', static_cast<std::size_t>(e.cursor - target));
    e.cursor = target;
}

void word_right(Editor& e) {
    if (e.cursor == e.end) return;
    char* target = e.cursor;
    while (target < e.end && !is_separator(static_cast<unsigned char>(*target))) ++target;
    while (target < e.end && is_separator(static_cast<unsigned char>(*target))) ++target;
    // Without a following word the cursor does not move, not even to the end of the line.
    if (target == e.end) return;
    write_range(e.con, e.cursor, target);
    e.cursor = target;
}

void history_up(Editor& e) {
    if (e.history_position == 0) return;
    // Must come before the buffer is replaced, because the blanks are counted from the old line.
    // What was typed is not saved: coming back down past the newest entry gives an empty line.
    erase_shown_line(e);
    --e.history_position;
    show_history_line(e, e.con.history.line(e.history_position));
}

void history_down(Editor& e) {
    if (e.history_position >= e.con.history.count()) return;
    erase_shown_line(e);
    ++e.history_position;
    if (e.history_position == e.con.history.count()) {
        e.cursor = e.end = e.start;
        return;
    }
    show_history_line(e, e.con.history.line(e.history_position));
}

// The prompt and the line drawn again from the row's start, the cursor
// where it was: after the program was stopped the shell has written over
// the screen, and after a function key changed the line.
void redraw_line(Editor& e) {
    write_prompt_line_start(e);
    write_range(e.con, e.start, e.end);
    write_repeated(e.con, '\b', static_cast<std::size_t>(e.end - e.cursor));
}

// Hands the key to the function keys; returns the key to act on next
// (Enter when the definition submits the line), else 0.
uint16_t function_key(Editor& e, uint16_t code) {
    *e.end = 0;
    std::size_t old_length = static_cast<std::size_t>(e.end - e.start);
    bool lost = false;
    int result = expand_function_key(e.con.function_keys, code, e.start, e.cursor, e.insert, &lost);
    if (result != 1 && result != kCharEnter) return 0;
    e.cut |= lost;

    write_prompt_line_start(e);
    write_repeated(e.con, ' ', old_length);

    std::size_t length = strnlen(e.start, kLineLimit + 1);
    if (length > kLineLimit) length = kLineLimit;
    e.end = e.start + length;
    *e.end = 0;
    if (e.cursor > e.end || e.cursor < e.start) e.cursor = e.end;

    redraw_line(e);
    return result == kCharEnter ? kCharEnter : 0;
}

// Ctrl-Z and Ctrl-L as a terminal's programs take them at their prompt
// (the shell, vi, less): Ctrl-Z stops the program as a job, Ctrl-L clears
// the screen. Keys from a script get none of this: there they are bytes
// that mean nothing, as on the PC. False for any other key.
bool job_key(Editor& e, uint16_t code) {
    platform::Terminal& t = e.con.terminal;
    if (t.keys_scripted()) return false;
    if (code == kCharCtrlZ) {
        // Continued in the foreground, the next key read says so and the
        // line is drawn again then; continued in the background (bg), only
        // once fg has brought it back.
        t.stop_program();
        return true;
    }
    if (code == kCharCtrlL) {
        // Without a way to clear it, the screen goes on a row lower.
        if (!t.clear_screen()) console_new_line(e.con);
        redraw_line(e);
        return true;
    }
    return false;
}

void finish_line(Editor& e) {
    *e.end = 0;
    console_new_line(e.con);
    e.con.history.add(e.start);
}

void clear_line(Editor& e) {
    erase_shown_line(e);
    e.cursor = e.end = e.start;
}

void cursor_left(Editor& e) {
    if (e.cursor == e.start) return;
    --e.cursor;
    console_put_char(e.con, '\b');
}

void cursor_right(Editor& e) {
    if (e.cursor < e.end) console_put_char(e.con, *e.cursor++);
}

void cursor_home(Editor& e) {
    if (e.cursor == e.start) return;
    write_prompt_line_start(e);
    e.cursor = e.start;
}

void cursor_end(Editor& e) {
    write_range(e.con, e.cursor, e.end);
    e.cursor = e.end;
}

// Tab and Shift-Tab move by ten characters.
void tab_right(Editor& e) {
    for (int i = 0; i < 10 && e.cursor < e.end; ++i) cursor_right(e);
}

void tab_left(Editor& e) {
    for (int i = 0; i < 10 && e.cursor > e.start; ++i) cursor_left(e);
}

void erase_to_end(Editor& e) {
    write_repeated(e.con, ' ', static_cast<std::size_t>(e.end - e.cursor));
    write_repeated(e.con, '\b', static_cast<std::size_t>(e.end - e.cursor));
    e.end = e.cursor;
}

void toggle_insert(Editor& e) { e.insert = !e.insert; }

// The editing keys, by the character code of those that have one and by
// the key word of those that have none.
struct KeyAction {
    uint16_t code;
    void (*act)(Editor&);
};
constexpr KeyAction kKeyActions[] = {
    {kCharEscape, clear_line},
    {platform::key::kCtrlHome, clear_line},
    {kCharBackspace, backspace},
    {platform::key::kDelete, delete_at_cursor},
    {platform::key::kLeft, cursor_left},
    {platform::key::kRight, cursor_right},
    {platform::key::kHome, cursor_home},
    {platform::key::kEnd, cursor_end},
    {kCharTab, tab_right},
    {platform::key::kShiftTab, tab_left},
    {platform::key::kCtrlLeft, word_left},
    {platform::key::kCtrlRight, word_right},
    {platform::key::kCtrlEnd, erase_to_end},
    {platform::key::kInsert, toggle_insert},
    {platform::key::kUp, history_up},
    {platform::key::kDown, history_down},
    {platform::key::kResumed, redraw_line},
};

// Acts on a key other than Enter: an editing key, a character typed, a
// job key or a function key. Returns the key to act on next (Enter when
// a function key's definition submits the line), else 0.
uint16_t act_on_key(Editor& e, uint16_t code) {
    for (const KeyAction& k : kKeyActions) {
        if (k.code == code) {
            k.act(e);
            return 0;
        }
    }
    if (code >= 0x20 && code <= 0x7E) {
        type_character(e, static_cast<char>(code));
        return 0;
    }
    return job_key(e, code) ? 0 : function_key(e, code);
}

// The next key, with the cursor shaped for the mode while it is awaited.
uint16_t wait_editor_key(Editor& e) {
    set_cursor_shape(e.con, e.insert ? 2 : 1);
    const uint16_t word = wait_line_key(e.con);
    set_cursor_shape(e.con, 0);
    return word;
}

bool submit(Editor& e, bool* cut) {
    finish_line(e);
    if (cut) *cut = e.cut;
    return true;
}

// A partly typed line still counts; an empty one means there is nothing
// more to read.
bool input_has_ended(Editor& e, bool* cut) {
    if (e.end != e.start) return submit(e, cut);
    *e.start = 0;
    return false;
}

}  // namespace

bool read_line(Console& con, char* line, const char* prompt, EditWatcher* watcher, bool* cut) {
    Editor e{con, prompt, line, line, line, false, con.history.count()};
    if (cut) *cut = false;
    // Stopped and continued before this line, the program has drawn
    // everything since.
    take_resumed(con);
    console_put_text(con, prompt);
    for (uint16_t pending = 0;;) {
        if (watcher) watcher->before_key(EditView{e.start, e.cursor, e.end, e.insert});
        uint16_t code = pending;
        if (code == 0) {
            const uint16_t word = wait_editor_key(e);
            if (word == platform::key::kCtrlC && input_ended(con)) return input_has_ended(e, cut);
            code = (word & 0xFF) != 0 ? (word & 0xFF) : word;
        }
        if (code == kCharEnter) return submit(e, cut);
        pending = act_on_key(e, code);
    }
}

}  // namespace zv::console
