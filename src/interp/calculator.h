// The = command: values shown as typed, in hexadecimal and in decimal.
#pragma once

#include "interp/command.h"

namespace zv::interp {

CommandResult cmd_calculator(CommandContext& ctx);

}  // namespace zv::interp
