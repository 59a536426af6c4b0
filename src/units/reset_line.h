// The target's reset line: its two levels, as R, BR and ? name them.
#pragma once

#include <cstdint>

namespace zv::units {

// The level R pulses to (and BR holds) from the one the line rests at.
inline uint8_t active_level(uint8_t rest) { return rest == 0 ? 1 : 0; }
// A level as the messages name it.
inline const char* level_name(uint8_t level) { return level ? "HIGH" : "LOW"; }

}  // namespace zv::units
