// The program's commands: one row each, defined by the folder that owns the
// command. The command loop, the tests and the help file test all read
// this one list.
#pragma once

#include <span>

#include "interp/command.h"

namespace zv::app {

// Every command, in the order the help file's command list gives them.
std::span<const interp::CommandDescriptor* const> all_commands();

// The row for an upper-case letter or sign, or nullptr.
const interp::CommandDescriptor* find_command(char letter);

}  // namespace zv::app
