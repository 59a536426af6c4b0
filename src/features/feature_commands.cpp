#include "features/feature_commands.h"

namespace zv::features {

interp::CommandResult cmd_activate(interp::CommandContext& ctx) { return interp::not_available(ctx); }
interp::CommandResult cmd_compare(interp::CommandContext& ctx) { return interp::not_available(ctx); }
interp::CommandResult cmd_features_off(interp::CommandContext& ctx) { return interp::not_available(ctx); }
interp::CommandResult cmd_reset(interp::CommandContext& ctx) { return interp::not_available(ctx); }
interp::CommandResult cmd_monitor(interp::CommandContext& ctx) { return interp::not_available(ctx); }

}  // namespace zv::features
