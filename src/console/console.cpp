#include "console/console.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/line_editor.h"
#include "platform/keys.h"

namespace zv::console {

namespace {

constexpr uint32_t kTickWrap = platform::kTicksPerDay;

uint32_t elapsed_since(Console& con, uint32_t start) {
    uint32_t now = con.clock.ticks();
    // Past midnight the count starts again from 0.
    return now >= start ? now - start : now + kTickWrap - start;
}

void wait_ticks(Console& con, uint32_t count) {
    con.terminal.flush();
    uint32_t start = con.clock.ticks();
    while (elapsed_since(con, start) < count) con.clock.idle();
}

// On a terminal what a command prints is seen before the work it goes on
// to: a fill of a small device on a slow port runs for seconds without a
// key read, which would otherwise be the first to show it. A script's
// transcript goes out in large blocks. Single characters (echo, editing)
// are followed by a key read that waits, which shows them.
void show_now(Console& con) {
    if (!con.terminal.keys_scripted()) con.terminal.flush();
}

}  // namespace

// The terminal is kept as found: there is no video mode to set or restore.
void console_setup(Console& con) {
    // Set before setup(), which looks at the width first.
    con.terminal.set_resize_hook([&con] { progress_erase(con); });
    con.terminal.setup();
    set_cursor_shape(con, 0);
}

void console_restore(Console& con) { con.terminal.restore(); }

void console_suspend(Console& con, const char* first, const char* second) {
    console_restore(con);
    console_write(con, first);
    console_write(con, second);
    con.terminal.flush();
    // The child reads on from the same input.
    con.terminal.hand_over_input();
}

void console_resume(Console& con, bool) {
    // Entry mode is always 255 here: the terminal was kept as found, so the
    // screen needs no clearing and there is no "Press Any Key" wait.
    con.terminal.setup();
    console_new_line(con);
    set_cursor_shape(con, 0);
}

namespace {
void emit(Console& con, const char* text, std::size_t n) {
    if (con.held) con.held->append(text, n);
    else con.terminal.put(text, n);
}
}  // namespace

void console_put_char(Console& con, char c) {
    progress_erase(con);
    emit(con, &c, 1);
}

void console_put_bytes(Console& con, const char* bytes, std::size_t n) {
    progress_erase(con);
    emit(con, bytes, n);
    show_now(con);
}

void console_put_text(Console& con, const char* text) {
    if (text) console_put_bytes(con, text, std::strlen(text));
}

void console_write(Console& con, const char* text, char newline) {
    if (!text) return;
    progress_erase(con);
    const char* run = text;
    while (const char* p = newline ? std::strchr(run, newline) : nullptr) {
        emit(con, run, static_cast<std::size_t>(p - run));
        emit(con, "\r\n", 2);
        run = p + 1;
    }
    emit(con, run, std::strlen(run));
    show_now(con);
}

void console_new_line(Console& con) {
    progress_erase(con);
    emit(con, "\r\n", 2);
    show_now(con);
}

void console_vprint(Console& con, const char* format, va_list args) {
    if (!format) return;
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(con.print_buffer, kPrintBufferSize, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(n) < kPrintBufferSize) {
        console_write(con, con.print_buffer);
    } else {
        // Too long for the print buffer: format it once more in a block of
        // its own rather than lose the end of the text.
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        console_write(con, big.data());
    }
    va_end(again);
}

void console_print(Console& con, const char* format, ...) {
    va_list args;
    va_start(args, format);
    console_vprint(con, format, args);
    va_end(args);
}

namespace {

// The held keys come first, for every read.
bool take_held(Console& con, uint16_t& key) {
    if (con.held_keys.empty()) return false;
    key = con.held_keys.front();
    con.held_keys.pop_front();
    return true;
}

}  // namespace

uint16_t wait_key(Console& con) {
    uint16_t key = 0;
    return take_held(con, key) ? key : con.terminal.wait_key();
}

uint16_t wait_line_key(Console& con) {
    uint16_t key = 0;
    if (take_held(con, key)) return key;
    bool pasted = false;
    key = con.terminal.wait_line_key(pasted);
    if (pasted) ++con.pasted_keys;
    return key;
}

uint16_t poll_key(Console& con) {
    uint16_t key = 0;
    return take_held(con, key) ? key : con.terminal.poll_key();
}

bool take_resumed(Console& con) { return con.terminal.take_resumed(); }

uint16_t wait_key_or_resume(Console& con) {
    uint16_t key = 0;
    return take_held(con, key) ? key : con.terminal.wait_key_or_resume();
}

bool input_ended(Console& con) { return con.held_keys.empty() && con.terminal.input_ended(); }

uint16_t peek_scripted(Console& con) { return con.held_keys.empty() ? con.terminal.peek_key() : con.held_keys.front(); }

uint16_t round_key(Console& con) {
    platform::Terminal& t = con.terminal;
    if (!t.keys_scripted()) return poll_key(con);
    uint16_t key = peek_scripted(con);
    return key ? key : (input_ended(con) ? poll_key(con) : 0);
}

void take_round_key(Console& con, uint16_t key) {
    if (key && con.terminal.keys_scripted()) poll_key(con);
}

namespace {

// Ctrl-C, after a pause when Ctrl-S came first, taken.
bool ctrl_c_taken(Console& con) {
    const bool scripted = con.terminal.keys_scripted();
    for (;;) {
        const uint16_t key = scripted ? peek_scripted(con) : poll_key(con);
        if (key == 0) return false;
        int code = key & 0xFF;
        const bool escape = code == kCharEscape && con.escape_noted;
        if (scripted) {
            // A script types nothing ahead: only the keys that act here are
            // taken, the rest stay for the read that waits for them.
            if (code != kCharCtrlC && code != kCharCtrlS && !escape) return false;
            poll_key(con);
        }
        if (escape) {
            *con.escape_noted = true;
            continue;
        }
        if (code == kCharCtrlS) code = pause_output(con);
        if (code == kCharCtrlC) return true;
    }
}

void report_cancel(Console& con) {
    console_write(con, "[CANCELLED]\n");
    ++con.cancels;
}

}  // namespace

bool check_cancel(Console& con) {
    if (!ctrl_c_taken(con)) return false;
    report_cancel(con);
    return true;
}

bool check_cancel_unfed(Console& con) {
    if (check_cancel(con)) return true;
    // No one is left to start the writer.
    if (!con.terminal.keys_scripted() || !input_ended(con)) return false;
    report_cancel(con);
    return true;
}

bool check_cancel_within(Console& con, uint64_t from, uint64_t length, uint32_t done, uint32_t total) {
    if (total != 0) progress_update(con, from + length * done / total);
    return check_cancel(con);
}

bool quiet_cancel(Console& con) { return ctrl_c_taken(con); }

int pause_output(Console& con) {
    // The pause is the operator's at once, whatever output is held back
    // meanwhile (a B reload's until its file has read whole).
    std::string* const held = std::exchange(con.held, nullptr);
    platform::Terminal& t = con.terminal;
    if (!t.keys_scripted()) t.discard_keys();
    console_put_char(con, '\r');
    t.blank_line(true);
    console_put_text(con, "[STOPPED]");
    uint16_t key = wait_key(con);
    console_put_char(con, '\r');
    t.blank_line(false);
    con.held = held;
    return key & 0xFF;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char folded(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string folded(std::string text) {
    for (char& c : text) c = folded(c);
    return text;
}

// The answer a script's line gives, 'Y' or 'N', or 0 when it gives none;
// `word` is then the answer as typed.
char line_answer(const std::string& line, std::string& word) {
    std::size_t from = 0;
    std::size_t to = line.size();
    while (from < to && is_blank(line[from])) ++from;
    while (to > from && is_blank(line[to - 1])) --to;
    word = line.substr(from, to - from);
    const std::string upper = folded(word);
    if (upper == "Y" || upper == "YES") return 'Y';
    if (upper == "N" || upper == "NO") return 'N';
    return 0;
}

// Whether more keys could still make the line an answer: blanks, a start of
// yes or no, blanks, within a command line's length.
bool may_become_answer(const std::string& line) {
    if (line.size() > kLineLimit) return false;
    std::size_t at = 0;
    while (at < line.size() && is_blank(line[at])) ++at;
    std::size_t word = at;
    while (at < line.size() && !is_blank(line[at])) ++at;
    const std::string upper = folded(line.substr(word, at - word));
    if (std::string("YES").rfind(upper, 0) != 0 && std::string("NO").rfind(upper, 0) != 0) return false;
    while (at < line.size() && is_blank(line[at])) ++at;
    return at == line.size();
}

// A script's answer is a line of its own: keys alone would let a question
// take the y or n of a command line after it, and drop the rest. A line
// that is no answer is read only as far as shows it, and those keys are
// held for the next read, which takes the rest from the device.
char scripted_answer(Console& con) {
    std::vector<uint16_t> keys;
    std::string line;
    enum class End { kEnter, kInput, kNoAnswer } end;
    for (;;) {
        const uint16_t key = wait_key(con);
        if (key == platform::key::kCtrlC && input_ended(con)) {
            end = End::kInput;
            break;
        }
        keys.push_back(key);
        if ((key & 0xFF) == kCharEnter) {
            end = End::kEnter;
            break;
        }
        const int code = key & 0xFF;
        // Other keys (editing keys, Ctrl-C) make a line no answer.
        if (code != '\t' && (code < 0x20 || code > 0x7E)) {
            end = End::kNoAnswer;
            break;
        }
        line += static_cast<char>(code);
        if (!may_become_answer(line)) {
            end = End::kNoAnswer;
            break;
        }
    }
    // No one is left to answer: take it as no.
    if (end == End::kInput && keys.empty()) return 'N';
    std::string word;
    const char answer = end == End::kNoAnswer ? '\0' : line_answer(line, word);
    if (answer) {
        console_put_text(con, word.c_str());
        // Only a line's end confirms: input that ends after the y is no.
        return end == End::kEnter ? answer : 'N';
    }
    con.held_keys.insert(con.held_keys.begin(), keys.begin(), keys.end());
    console_put_char(con, 'n');
    return 'N';
}

char typed_answer(Console& con) {
    char answer = 0;
    for (;;) {
        while (!answer) {
            uint16_t key = wait_key(con);
            // No one is left to answer: take it as no.
            if (input_ended(con)) return 'N';
            char c = static_cast<char>(key & 0xFF);
            if (folded(c) == 'Y' || folded(c) == 'N') {
                console_put_char(con, c);
                answer = folded(c);
            }
        }
        uint16_t key = wait_key(con);
        // Only Enter answers: an answer never confirmed is no answer.
        if (input_ended(con)) return 'N';
        int code = key & 0xFF;
        if (code == kCharEnter) return answer;
        if (code == kCharBackspace) {
            console_put_text(con, "\b \b");
            answer = 0;
        }
    }
}

}  // namespace

char ask_yes_no(Console& con, const char* prompt) {
    console_write(con, prompt);
    set_cursor_shape(con, 1);
    // Shown even when the answer is already in hand.
    con.terminal.flush();
    const char answer = con.terminal.keys_scripted() ? scripted_answer(con) : typed_answer(con);
    console_new_line(con);
    set_cursor_shape(con, 0);
    return answer;
}

void set_cursor_shape(Console& con, int shape) {
    if (shape >= 0 && shape <= 2) con.terminal.set_cursor_shape(shape);
}

void beep(Console& con) {
    console_put_char(con, '\a');
    // The tone lasted 90 ms, rounded to whole ticks.
    wait_ticks(con, (90 + 27) / 55);
}

uint32_t ticks_now(Console& con) { return con.clock.ticks(); }

uint32_t ticks_since(Console& con, uint32_t start) { return elapsed_since(con, start); }

void delay_ms(Console& con, uint16_t ms) { wait_ticks(con, ticks_for_ms(ms)); }

void pace(Console& con, uint16_t period_ms) {
    con.terminal.flush();
    con.clock.pace(period_ms);
}

}  // namespace zv::console
