// The forty programmable function keys (F1-F10 alone and with Alt, Shift
// and Ctrl) and the expansion of a definition into the line being edited.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zv::console {

constexpr int kFunctionKeyCount = 40;

struct FunctionKey {
    const char* name;                // "F1" .. "C10"
    uint16_t code;                   // the editor's key code (scan code x 256)
    const char* default_definition;  // built in, "" for most keys
    std::string stored;              // as read from the configuration file
    std::string current;             // as set by K or read from the file
};

class FunctionKeyTable {
public:
    FunctionKeyTable();  // the built-in state: nothing stored or defined

    // In the fixed order F1..F10, A1..A10, S1..S10, C1..C10.
    std::array<FunctionKey, kFunctionKeyCount> keys;

    FunctionKey* find(uint16_t code);
    // A key as K names it: "F4", "a10", or a number alone for an F key.
    FunctionKey* find_by_name(const char* text);

    // A definition read from the configuration file becomes both the stored
    // and the current one; K sets the current one. False when no memory
    // could be had (the key is then unchanged).
    bool load(FunctionKey& key, const char* definition);
    bool define(FunctionKey& key, const char* definition);
    // True when some key's current definition differs from its stored one.
    bool changed() const;

    // While set, every copy of a definition fails as if no memory could be
    // had (tests of the out-of-memory paths).
    bool fail_copies = false;

private:
    bool copy(std::string& into, const char* definition);
};

const char* effective_definition(const FunctionKey& key);

// Returns 0 (no definition), 1 (line or cursor changed) or kCharEnter
// (changed, then act as Enter). `line` runs to a zero byte and has room for 71
// characters and the zero; `cut`, when given, is set when the expansion
// was longer and lost its end there.
int expand_function_key(FunctionKeyTable& table, uint16_t code, char* line, char*& cursor, bool insert,
                        bool* cut = nullptr);

}  // namespace zv::console
