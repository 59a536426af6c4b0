// The target's reset line, driven through the current unit of a context.
#pragma once

#include "interp/command.h"

namespace zv::units {

// A pulse to the other level and back, with the time the target needs on
// either side of it.
void pulse_reset(interp::CommandContext& ctx);

}  // namespace zv::units
