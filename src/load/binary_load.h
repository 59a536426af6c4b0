// The binary loader: file bytes start, start + width, ... into the unit
// from the target on, read and written a buffer at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "interp/command.h"
#include "load/load_buffer.h"
#include "load/load_sink.h"
#include "load/record_load.h"

namespace zv::load {

// p.length is the number of bytes to place, never 0; the caller has
// checked that the file holds them and the unit has room.
LoadOutcome binary_load(interp::CommandContext& ctx, LoadSink& sink, LoadBuffer& b, const LoadParams& p,
                        LoadTally& tally);

// The same without the description line, for bytes that were described
// already.
LoadOutcome place_binary(interp::CommandContext& ctx, LoadSink& sink, LoadBuffer& b, const LoadParams& p,
                         LoadTally& tally);

// Reads a load file of unknown length (a pipe, a device) once, front to
// back, as far as a load can use it: to its end or to `cap` bytes. File
// bytes start, start + width, ... go to `selected`; `length` is how long
// the file turned out to be, at most `cap`. The buffer holds the file's
// first piece. Failed when reading failed (reported).
LoadOutcome read_stream(interp::CommandContext& ctx, LoadBuffer& b, uint64_t start, uint32_t width, uint64_t cap,
                        std::vector<uint8_t>& selected, uint64_t& length);

}  // namespace zv::load
