// The argument parser: fills the argument table from the text after a
// command letter, driven by the command's argument spec.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv::interp {

enum ArgKind : uint16_t { kValue = 0, kString = 1, kWord = 2, kAbsent = 3 };

struct ParsedArg {
    uint16_t kind = kAbsent;
    uint32_t value = 0;     // the number; for a string the decoded length
    const char* text = "";  // the token as typed; a string's raw text
    const char* data = "";  // a string's decoded bytes, zero-terminated
};

// The argument was typed: there is one at that place and it is not empty.
inline bool given(const ParsedArg* arg) { return arg != nullptr && arg->kind != kAbsent; }

constexpr int kMaxArgs = 40;
constexpr std::size_t kPoolSize = 500;

struct ArgTable {
    ParsedArg entries[kMaxArgs];
    uint8_t count = 0;
    char pool[kPoolSize];  // the texts, each between two zero bytes
    std::size_t used = 0;
};

struct Interpreter;

// Parses the arguments that start at `position` (right after the command
// letter, inside `line`) by `spec` into the interpreter's table. Returns
// where they end (at whitespace or the end of the line), or nullptr after
// reporting the error.
const char* parse_arguments(Interpreter& in, const char* line, const char* position, const char* spec);

// The parsed argument at position n, or nullptr.
const ParsedArg* arg(const ArgTable& table, int n);

// Evaluates a value expression that must fill all of text[0..length).
bool evaluate_value(const char* text, std::size_t length, uint32_t& value);

bool is_whitespace(char c);

}  // namespace zv::interp
