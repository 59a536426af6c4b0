// The one-letter commands: letter, whether a declared type is needed, the
// handler and the argument spec that drives the parser.
#pragma once

#include <cstdint>

#include "interp/command.h"

namespace zv::app {

struct Command {
    char letter;
    uint8_t needs_type;
    interp::CommandHandler handler;
    const char* spec;  // upper case required, lower case optional, * repeats
};

// The entry for an upper-case letter or sign, or nullptr.
const Command* find_command(char letter);

}  // namespace zv::app
