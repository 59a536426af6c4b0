// The target's reset line, driven through the current unit of a context.
#pragma once

#include "interp/command.h"

#include <cstdint>

namespace zv::units {

// The level R pulses to (and BR holds) from the one the line rests at.
inline uint8_t active_level(uint8_t rest) { return rest == 0 ? 1 : 0; }
// A level as the messages name it.
inline const char* level_name(uint8_t level) { return level ? "HIGH" : "LOW"; }

// A pulse to the other level and back, with the time the target needs on
// either side of it.
void pulse_reset(interp::CommandContext& ctx);

}  // namespace zv::units
