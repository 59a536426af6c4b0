// Console output and keyboard primitives: the only path between the program
// and the operator. Everything goes through the console's device.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "console/function_keys.h"
#include "console/history.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace zv::console {

constexpr std::size_t kPrintBufferSize = 500;

// The console of one run: its device and clock, and what the operator has
// set up on it (function keys, history).
struct Console {
    Console(platform::Terminal& device, platform::Clock& clock) : terminal(device), clock(clock) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    platform::Terminal& terminal;
    platform::Clock& clock;
    FunctionKeyTable function_keys;
    History history;
    char print_buffer[kPrintBufferSize] = {};
};

void console_setup(Console& con);
void console_restore(Console& con);
void console_suspend(Console& con, const char* first, const char* second);
void console_resume(Console& con, bool wait);

void console_put_char(Console& con, char c);
void console_put_text(Console& con, const char* text);
void console_write(Console& con, const char* text, char newline = '\n');
void console_new_line(Console& con);
void console_print(Console& con, const char* format, ...) __attribute__((format(printf, 2, 3)));
void console_vprint(Console& con, const char* format, va_list args);

uint16_t wait_key(Console& con);
uint16_t poll_key(Console& con);
bool input_ended(Console& con);
bool check_cancel(Console& con);
int pause_output(Console& con);
char ask_yes_no(Console& con, const char* prompt);
void set_cursor_shape(Console& con, int shape);
void beep(Console& con);
void delay_ms(Console& con, uint16_t ms);

}  // namespace zv::console
