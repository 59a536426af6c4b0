// The argument parser: fills the argument table from the text after a
// command letter, driven by the command's argument spec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <strings.h>

namespace zv::interp {

enum ArgKind : uint16_t { kValue = 0, kString = 1, kWord = 2, kAbsent = 3 };

struct ParsedArg {
    uint16_t kind = kAbsent;
    uint32_t value = 0;        // the number; for a string the decoded length
    const char* text = "";     // the token as typed; a string's raw text
    const char* data = "";     // a string's decoded bytes, zero-terminated
};

constexpr int kMaxArgs = 40;
constexpr std::size_t kPoolSize = 500;

struct ArgTable {
    ParsedArg entries[kMaxArgs];
    uint8_t count = 0;
    // Every text stored here has a zero byte in front of it, so a marker
    // pointing into it finds the start of its word.
    char pool[kPoolSize];
    std::size_t used = 0;
};

// The table of the command being executed.
ArgTable& arg_table();

// Parses the arguments that start at `position` (right after the command
// letter) by `spec`. Returns where they end (at whitespace or the end of
// the line), or nullptr after reporting the error.
const char* parse_arguments(const char* position, const char* spec);
const char* parse_arguments(ArgTable& table, const char* position, const char* spec);

// The parsed argument at position n of the current command, or nullptr.
const ParsedArg* arg(int n);

// Evaluates a value expression that must fill all of text[0..length).
bool evaluate_value(const char* text, std::size_t length, uint32_t& value);

bool is_whitespace(char c);

// The first entry whose name equals `word` when case is ignored; a null
// name ends the table.
template <typename Entry>
const Entry* keyword_lookup(const char* word, const Entry* table) {
    for (const Entry* e = table; e->name != nullptr; ++e)
        if (strcasecmp(e->name, word) == 0) return e;
    return nullptr;
}

}  // namespace zv::interp
