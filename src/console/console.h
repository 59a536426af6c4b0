// Console output and keyboard primitives: the only path between the program
// and the operator. Everything goes through the console's device.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "console/function_keys.h"
#include "console/history.h"
#include "console/progress.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace zv::console {

constexpr std::size_t kPrintBufferSize = 500;

// The console of one run: its device and clock, and what the operator has
// set up on it (function keys, history).
struct Console {
    Console(platform::Terminal& device, platform::Clock& time) : terminal(device), clock(time) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    platform::Terminal& terminal;
    platform::Clock& clock;
    FunctionKeyTable function_keys;
    History history;
    ProgressState progress;
    char print_buffer[kPrintBufferSize] = {};
    // Ctrl-C cancels so far (check_cancel), so that a caller can tell a
    // cancelled command from a failed one.
    uint32_t cancels = 0;
    // Pasted keys the command line has taken so far (wait_line_key), so
    // that a caller can tell a pasted line from one typed.
    uint32_t pasted_keys = 0;
    // While set, output is kept here instead of shown: work that may be
    // dropped (a reload read ahead of its writes) shows its lines only
    // once it is known what became of it.
    std::string* held = nullptr;
    // A line a script gave where a question waited, and that was no answer
    // (ask_yes_no): these keys come before the device's, so that the line
    // runs as a command rather than being lost.
    std::deque<uint16_t> held_keys;
    // While set (the work of a loop that Escape ends), a cancel poll that
    // finds Escape takes it, notes it here for the loop to end once the
    // work is done, and looks at the key behind it.
    bool* escape_noted = nullptr;
};

void console_setup(Console& con);
void console_restore(Console& con);
void console_suspend(Console& con, const char* first, const char* second);
void console_resume(Console& con, bool wait);

void console_put_char(Console& con, char c);
void console_put_text(Console& con, const char* text);
void console_write(Console& con, const char* text, char newline = '\n');
void console_new_line(Console& con);
// As console_put_text, for bytes that may hold a zero (such as output
// that was held back, Console::held, as it would have gone out then).
void console_put_bytes(Console& con, const char* bytes, std::size_t n);
void console_print(Console& con, const char* format, ...) __attribute__((format(printf, 2, 3)));
void console_vprint(Console& con, const char* format, va_list args);

// The character codes of the keys that the console's readers act on, as
// the low byte of a key word and as pause_output() returns them. Keys
// without one (F1, Up) go by their key word (platform::key).
constexpr int kCharCtrlC = 0x03;
constexpr int kCharBackspace = 0x08;
constexpr int kCharTab = 0x09;
constexpr int kCharCtrlL = 0x0C;
constexpr int kCharEnter = 0x0D;
constexpr int kCharCtrlS = 0x13;
constexpr int kCharCtrlZ = 0x1A;
constexpr int kCharEscape = 0x1B;

uint16_t wait_key(Console& con);
// The command line's read: pasted text first (see Terminal::wait_line_key).
uint16_t wait_line_key(Console& con);
uint16_t poll_key(Console& con);
// For the readers that keep a screen (the line editor, M, the help pager):
// whether the program has been stopped and continued since the last call,
// so that the screen is to be drawn again; and wait_key() that returns
// platform::key::kResumed when that happens meanwhile. Only when the keys
// come from a terminal.
bool take_resumed(Console& con);
uint16_t wait_key_or_resume(Console& con);
// A script's next key, the keys held for the keyboard first, left where it
// is; 0 when none waits.
uint16_t peek_scripted(Console& con);
bool input_ended(Console& con);
// A key for a loop that polls once a round and may end before the key has
// acted. A keyboard's key is taken at once; a script's is only looked at
// until take_round_key() takes it, so a round that ends the loop leaves it
// for the next read. Ctrl-C once input has ended, 0 when no key waits.
uint16_t round_key(Console& con);
void take_round_key(Console& con, uint16_t key);
bool check_cancel(Console& con);
// check_cancel for a wait for a FIFO's first writer: in a script whose
// input has ended no one is left to start one, and the wait ends as at
// Ctrl-C.
bool check_cancel_unfed(Console& con);
// check_cancel for work that is long within one piece: the piece starts
// `from` bytes into the work and is `length` bytes long, of which `done`
// of `total` steps are behind; the progress line shows that share first.
bool check_cancel_within(Console& con, uint64_t from, uint64_t length, uint32_t done, uint32_t total);
// Ctrl-C (or Ctrl-S then Ctrl-C) ends something that may simply stop,
// such as a look past the end of what was asked for: the key is taken and
// nothing is shown, nor counted as a cancel. False when no Ctrl-C waits.
bool quiet_cancel(Console& con);
int pause_output(Console& con);
// 'Y' or 'N'. On a terminal the answer is a key, then Enter. In a script it
// is the next line: y or yes, n or no, in any case, blanks around; end of
// input is N. Any other line is N too, shown as n, and its keys are held
// as the keyboard's next (held_keys).
char ask_yes_no(Console& con, const char* prompt);
void set_cursor_shape(Console& con, int shape);
void beep(Console& con);
// The ticks delay_ms(ms) waits: those `ms` spans, and one for the tick
// under way when it starts.
constexpr uint32_t ticks_for_ms(uint32_t ms) {
    constexpr uint32_t tick = platform::kTickMs;
    return (ms + tick - 1) / tick + 1;
}
void delay_ms(Console& con, uint16_t ms);
// The clock's ticks now, and the ticks since one such count, past midnight
// too: the units of delay_ms.
uint32_t ticks_now(Console& con);
uint32_t ticks_since(Console& con, uint32_t start);
// Shows what was written and sleeps out the rest of `period_ms` since the
// last call: a loop that redraws the screen calls it once per round.
void pace(Console& con, uint16_t period_ms);

}  // namespace zv::console
