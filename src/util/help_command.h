// H, the help viewer, and !, the command shell.
#pragma once

#include "interp/command.h"

namespace zv::util {

interp::CommandResult cmd_help(interp::CommandContext& ctx);
interp::CommandResult cmd_shell(interp::CommandContext& ctx);

}  // namespace zv::util
