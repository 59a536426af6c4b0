// B: keeps the units in step with their load files while the firmware is
// rebuilt. Each file named by a unit's load defaults is watched; once a new
// build of it has settled, every unit that loads it is loaded again as a
// bare L on it would load it. BR also pulses the reset line of the units
// reloaded, once all of them are.
#pragma once

#include "interp/command.h"

namespace zv::load {

interp::CommandResult cmd_build(interp::CommandContext& ctx);

extern const interp::CommandDescriptor kBuildCommand;

}  // namespace zv::load
