// The binary loader: file bytes start, start + width, ... into the unit
// from the target on, read and written a buffer at a time.
#pragma once

#include "interp/command.h"
#include "load/load_buffer.h"
#include "load/record_load.h"

namespace zv::load {

// p.length is the number of bytes to place, never 0; the caller has
// checked that the file holds them and the unit has room.
bool binary_load(interp::CommandContext& ctx, LoadBuffer& b, const LoadParams& p, LoadTally& tally);

}  // namespace zv::load
