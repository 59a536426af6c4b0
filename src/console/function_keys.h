// The forty programmable function keys (F1-F10 alone and with Alt, Shift
// and Ctrl) and the K command that lists and defines them.
#pragma once

#include <cstdint>

#include "interp/command.h"

namespace zv::console {

struct FunctionKey {
    const char* name;               // "F1" .. "C10"
    uint16_t code;                  // the editor's key code (scan code x 256)
    const char* default_definition; // built in, "" for most keys
    const char* stored;             // as read from the configuration file
    const char* current;            // as set by K or read from the file
};

constexpr int kFunctionKeyCount = 40;

// The table in its fixed order: F1..F10, A1..A10, S1..S10, C1..C10.
FunctionKey* function_keys();
FunctionKey* find_function_key(uint16_t code);
const char* effective_definition(const FunctionKey& key);

// Gives a key a definition read from the configuration file: one copy
// becomes both its stored and its current definition. False when no memory
// could be had.
bool load_function_key(FunctionKey& key, const char* definition);
// True when some key's current definition differs from its stored one.
bool function_keys_changed();
// Back to the built-in state: every stored and current definition empty.
void reset_function_keys();
// While set, every copy of a definition fails as if no memory could be had
// (tests of the out-of-memory paths); reset_function_keys clears it.
void fail_definition_copies(bool fail);

// Returns 0 (no definition), 1 (line or cursor changed) or 13 (changed,
// then act as Enter). `line` runs to a zero byte and has room for 71
// characters and the zero.
int expand_function_key(uint16_t code, char* line, char*& cursor, bool insert);

void list_function_keys();

interp::CommandResult cmd_function_keys(units::UnitRecord*, units::OpenUnit*, units::ConfigHeader&,
                                        uint16_t, units::UnitTable&, units::OpenUnitTable&,
                                        const char*);

}  // namespace zv::console
