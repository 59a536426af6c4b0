#include "console/console.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace zv::console {

namespace {

// The terminal is kept as found: there is no video mode to set or restore,
// so the console state is the device, the clock and the print buffer.
struct ConsoleState {
    platform::Terminal* terminal = nullptr;
    platform::Clock* clock = nullptr;
    char print_buffer[kPrintBufferSize];
};

ConsoleState state;

constexpr uint32_t kTickWrap = platform::kTicksPerDay;

uint32_t elapsed_since(uint32_t start) {
    uint32_t now = state.clock->ticks();
    // Past midnight the count starts again from 0.
    return now >= start ? now - start : now + kTickWrap - start;
}

void wait_ticks(uint32_t count) {
    device().flush();
    uint32_t start = state.clock->ticks();
    while (elapsed_since(start) < count) state.clock->idle();
}

}  // namespace

void bind(platform::Terminal& terminal, platform::Clock& clock) {
    state = ConsoleState{};
    state.terminal = &terminal;
    state.clock = &clock;
}

platform::Terminal& device() { return *state.terminal; }

void console_setup() {
    device().setup();
    set_cursor_shape(0);
}

void console_restore() { device().restore(); }

void console_suspend(const char* first, const char* second) {
    console_restore();
    console_write(first);
    console_write(second);
    device().flush();
}

void console_resume(bool) {
    // Entry mode is always 255 here: the terminal was kept as found, so the
    // screen needs no clearing and there is no "Press Any Key" wait.
    device().setup();
    console_new_line();
    set_cursor_shape(0);
}

void console_put_char(char c) { device().put(&c, 1); }

void console_put_text(const char* text) {
    if (text) device().put(text, std::strlen(text));
}

void console_write(const char* text, char newline) {
    if (!text) return;
    const char* run = text;
    for (const char* p = text; *p; ++p) {
        if (*p == newline) {
            device().put(run, static_cast<std::size_t>(p - run));
            device().put("\r\n", 2);
            run = p + 1;
        }
    }
    device().put(run, std::strlen(run));
}

void console_new_line() { device().put("\r\n", 2); }

void console_vprint(const char* format, va_list args) {
    if (!format) return;
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(state.print_buffer, kPrintBufferSize, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(n) < kPrintBufferSize) {
        console_write(state.print_buffer);
    } else {
        // Too long for the print buffer: format it once more in a block of
        // its own rather than lose the end of the text.
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        console_write(big.data());
    }
    va_end(again);
}

void console_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    console_vprint(format, args);
    va_end(args);
}

uint16_t wait_key() { return device().wait_key(); }

uint16_t poll_key() { return device().poll_key(); }

bool input_ended() { return device().input_ended(); }

bool check_cancel() {
    platform::Terminal& t = device();
    for (;;) {
        uint16_t key;
        if (t.keys_scripted()) {
            // A script types nothing ahead: only the keys that act here are
            // taken, the rest stay for the read that waits for them.
            key = t.peek_key();
            int code = key & 0xFF;
            if (key == 0 || (code != 3 && code != 19)) return false;
            t.poll_key();
        } else {
            key = t.poll_key();
            if (key == 0) return false;
        }
        int code = key & 0xFF;
        if (code == 19) code = pause_output();
        if (code == 3) {
            console_write("[CANCELLED]\n");
            return true;
        }
    }
}

int pause_output() {
    platform::Terminal& t = device();
    if (!t.keys_scripted()) t.discard_keys();
    console_put_char('\r');
    t.blank_line(true);
    console_put_text("[STOPPED]");
    uint16_t key = wait_key();
    console_put_char('\r');
    t.blank_line(false);
    return key & 0xFF;
}

char ask_yes_no(const char* prompt) {
    console_write(prompt);
    set_cursor_shape(1);
    char answer = 0;
    for (;;) {
        while (!answer) {
            uint16_t key = wait_key();
            // No one is left to answer: take it as no.
            if (input_ended()) {
                answer = 'N';
                break;
            }
            char c = static_cast<char>(key & 0xFF);
            char folded = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            if (folded == 'Y' || folded == 'N') {
                console_put_char(c);
                answer = folded;
            }
        }
        uint16_t key = wait_key();
        if (input_ended()) break;
        int code = key & 0xFF;
        if (code == 13) break;
        if (code == 8) {
            console_put_text("\b \b");
            answer = 0;
        }
    }
    console_new_line();
    set_cursor_shape(0);
    return answer;
}

void set_cursor_shape(int shape) {
    if (shape >= 0 && shape <= 2) device().set_cursor_shape(shape);
}

void beep() {
    console_put_char('\a');
    // The tone lasted 90 ms, rounded to whole ticks.
    wait_ticks((90 + 27) / 55);
}

void delay_ms(uint16_t ms) { wait_ticks((static_cast<uint32_t>(ms) + 54) / 55 + 1); }

}  // namespace zv::console
