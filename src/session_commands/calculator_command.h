// The = command: values shown as typed, in hexadecimal and in decimal.
#pragma once

#include "interp/command.h"

namespace zv::session_commands {

extern const interp::CommandDescriptor kCalculatorCommand;

}  // namespace zv::session_commands
