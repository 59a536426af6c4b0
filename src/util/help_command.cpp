#include "util/help_command.h"

namespace zv::util {

interp::CommandResult cmd_help(interp::CommandContext& ctx) { return interp::not_available(ctx); }

interp::CommandResult cmd_shell(interp::CommandContext& ctx) { return interp::not_available(ctx); }

}  // namespace zv::util
