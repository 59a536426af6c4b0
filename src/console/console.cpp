#include "console/console.h"

#include <cstdio>
#include <cstring>
#include <vector>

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

void console_put_text(Console& con, const char* text) {
    if (!text) return;
    progress_erase(con);
    emit(con, text, std::strlen(text));
    show_now(con);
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

void console_put_held(Console& con, const char* bytes, std::size_t n) {
    progress_erase(con);
    emit(con, bytes, n);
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

uint16_t wait_key(Console& con) { return con.terminal.wait_key(); }

uint16_t wait_line_key(Console& con) {
    bool pasted = false;
    const uint16_t key = con.terminal.wait_line_key(pasted);
    if (pasted) ++con.pasted_keys;
    return key;
}

uint16_t poll_key(Console& con) { return con.terminal.poll_key(); }

bool take_resumed(Console& con) { return con.terminal.take_resumed(); }

uint16_t wait_key_or_resume(Console& con) { return con.terminal.wait_key_or_resume(); }

bool input_ended(Console& con) { return con.terminal.input_ended(); }

uint16_t round_key(Console& con) {
    platform::Terminal& t = con.terminal;
    if (!t.keys_scripted()) return t.poll_key();
    uint16_t key = t.peek_key();
    return key ? key : (t.input_ended() ? t.poll_key() : 0);
}

void take_round_key(Console& con, uint16_t key) {
    if (key && con.terminal.keys_scripted()) con.terminal.poll_key();
}

namespace {

// Ctrl-C, after a pause when Ctrl-S came first, taken.
bool ctrl_c_taken(Console& con) {
    platform::Terminal& t = con.terminal;
    for (;;) {
        uint16_t key;
        if (t.keys_scripted()) {
            // A script types nothing ahead: only the keys that act here are
            // taken, the rest stay for the read that waits for them.
            key = t.peek_key();
            int code = key & 0xFF;
            if (key == 0 || (code != kCharCtrlC && code != kCharCtrlS)) return false;
            t.poll_key();
        } else {
            key = t.poll_key();
            if (key == 0) return false;
        }
        int code = key & 0xFF;
        if (code == kCharCtrlS) code = pause_output(con);
        if (code == kCharCtrlC) return true;
    }
}

}  // namespace

bool check_cancel(Console& con) {
    if (!ctrl_c_taken(con)) return false;
    console_write(con, "[CANCELLED]\n");
    ++con.cancels;
    return true;
}

bool check_cancel_within(Console& con, uint64_t from, uint64_t length, uint32_t done, uint32_t total) {
    if (total != 0) progress_update(con, from + length * done / total);
    return check_cancel(con);
}

bool quiet_cancel(Console& con) { return ctrl_c_taken(con); }

int pause_output(Console& con) {
    platform::Terminal& t = con.terminal;
    if (!t.keys_scripted()) t.discard_keys();
    console_put_char(con, '\r');
    t.blank_line(true);
    console_put_text(con, "[STOPPED]");
    uint16_t key = wait_key(con);
    console_put_char(con, '\r');
    t.blank_line(false);
    return key & 0xFF;
}

char ask_yes_no(Console& con, const char* prompt) {
    console_write(con, prompt);
    set_cursor_shape(con, 1);
    // Shown even when the answer is already in hand.
    con.terminal.flush();
    char answer = 0;
    for (;;) {
        while (!answer) {
            uint16_t key = wait_key(con);
            // No one is left to answer: take it as no.
            if (input_ended(con)) {
                answer = 'N';
                break;
            }
            char c = static_cast<char>(key & 0xFF);
            char folded = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            if (folded == 'Y' || folded == 'N') {
                console_put_char(con, c);
                answer = folded;
            }
        }
        uint16_t key = wait_key(con);
        // Only Enter answers: an answer never confirmed is no answer.
        if (input_ended(con)) {
            answer = 'N';
            break;
        }
        int code = key & 0xFF;
        if (code == 13) break;
        if (code == 8) {
            console_put_text(con, "\b \b");
            answer = 0;
        }
    }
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

void delay_ms(Console& con, uint16_t ms) { wait_ticks(con, (static_cast<uint32_t>(ms) + 54) / 55 + 1); }

void pace(Console& con, uint16_t period_ms) {
    con.terminal.flush();
    con.clock.pace(period_ms);
}

}  // namespace zv::console
