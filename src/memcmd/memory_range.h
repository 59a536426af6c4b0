// What the memory commands share: the start and length of a stretch of the
// current unit's memory, and the piece size they move it in.
#pragma once

#include <cstdint>

#include "interp/command.h"

namespace zv::memcmd {

// Pieces the memory moves in: one driver call each.
constexpr uint32_t kWorkBufferSize = 8192;

// The start (default 0) must lie inside the device and the length (default:
// up to the device end) must be at least 1 and end inside it. False after
// the error report.
bool memory_range(interp::CommandContext& ctx, int start_index, int length_index, uint32_t& start, uint32_t& length);

}  // namespace zv::memcmd
