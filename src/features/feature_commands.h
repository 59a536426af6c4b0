// A, C, Z, R and M: the compare, trigger and snap features, the reset line
// and the feature monitor.
#pragma once

#include "interp/command.h"

namespace zv::features {

interp::CommandResult cmd_activate(interp::CommandContext& ctx);
interp::CommandResult cmd_compare(interp::CommandContext& ctx);
interp::CommandResult cmd_features_off(interp::CommandContext& ctx);
interp::CommandResult cmd_reset(interp::CommandContext& ctx);
interp::CommandResult cmd_monitor(interp::CommandContext& ctx);

}  // namespace zv::features
