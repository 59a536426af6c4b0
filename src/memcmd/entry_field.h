// The small field the interactive Edit reads one byte's new value in: two
// hex digits, "#" and up to three decimal digits, or "'" and a character.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace zv::memcmd {

struct EntryField {
    char text[5] = {};  // at most four characters and the zero byte
    int length = 0;

    void clear() {
        length = 0;
        text[0] = 0;
    }
    // Holds a value to use: text that starts with a hex digit.
    bool has_value() const;
    uint8_t value() const;
    // Holds `byte` as two upper-case hex digits.
    void set(uint8_t byte);
};

// What closed the field (an ASCII code).
constexpr uint8_t kFieldSpace = ' ';
constexpr uint8_t kFieldEnter = console::kCharEnter;
constexpr uint8_t kFieldBackspace = console::kCharBackspace;
constexpr uint8_t kFieldCancel = console::kCharCtrlC;

// Shows what the field already holds, reads keys until Space, Enter, Ctrl-C
// or a Backspace in the empty field, and turns a character or decimal entry
// into two hex digits. `shown` is how many characters stand on the screen.
uint8_t read_entry_field(console::Console& con, EntryField& field, int& shown);

}  // namespace zv::memcmd
