// The command error report: where the failing line came from, the marker
// line naming the offending word, and the message.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "settings/keyword_lookup.h"

namespace zv::interp {

struct Interpreter;

// Where the offending word is: `at` points into the text that starts at
// `begin` (a line, or an argument's own text), so the search for the start
// of the word never leaves it. A null `at` means no marker.
struct Marker {
    const char* begin = nullptr;
    const char* at = nullptr;

    Marker() = default;
    Marker(std::nullptr_t) {}
    // A word of its own: an argument's text.
    Marker(const char* word) : begin(word), at(word) {}
    Marker(const char* text_begin, const char* position) : begin(text_begin), at(position) {}
};

// Prints the pending echo, the marker line and the message.
void command_error(Interpreter& in, Marker marker, const char* message, ...) __attribute__((format(printf, 3, 4)));
void command_verror(Interpreter& in, Marker marker, const char* message, va_list args);

// A keyword the command does not know, marked at the word as typed.
void report_invalid_keyword(Interpreter& in, const char* word);

// The row of `table` named `word` (settings::keyword_lookup), or null once
// the word has been reported: as an invalid keyword, or with `message` for
// a command whose keywords have a report of their own.
template <typename Table>
auto find_keyword(Interpreter& in, const char* word, const Table& table, const char* message = nullptr) {
    auto* row = settings::keyword_lookup(word, table);
    if (row == nullptr) {
        if (message != nullptr) {
            command_error(in, word, "%s", message);
        } else {
            report_invalid_keyword(in, word);
        }
    }
    return row;
}

// Every command that writes a unit's memory gives up on a byte that would
// not take with this report; `address` is the failing unit address.
void report_uncorrectable_write(Interpreter& in, uint32_t address);

}  // namespace zv::interp
