// Console output and keyboard primitives: the only path between the program
// and the operator. Everything goes through the bound console device.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace zv::console {

// Makes the device and clock the console's, with fresh console state.
void bind(platform::Terminal& terminal, platform::Clock& clock);
platform::Terminal& device();

constexpr std::size_t kPrintBufferSize = 500;

void console_setup();
void console_restore();
void console_suspend(const char* first, const char* second);
void console_resume(bool wait);

void console_put_char(char c);
void console_put_text(const char* text);
void console_write(const char* text, char newline = '\n');
void console_new_line();
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_vprint(const char* format, va_list args);

uint16_t wait_key();
uint16_t poll_key();
bool input_ended();
bool check_cancel();
int pause_output();
char ask_yes_no(const char* prompt);
void set_cursor_shape(int shape);
void beep();
void delay_ms(uint16_t ms);

}  // namespace zv::console
