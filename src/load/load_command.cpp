#include "load/load_command.h"

namespace zv::load {

interp::CommandResult cmd_load(interp::CommandContext& ctx) { return interp::not_available(ctx); }

}  // namespace zv::load
