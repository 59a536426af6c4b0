// The record file load loop shared by Intel hex and S-record files: the
// load window, where each data record's bytes go, and the run over the
// file through the write-combining buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/command.h"
#include "load/load_messages.h"
#include "load/record_reader.h"

namespace zv::load {

// What L asked for, validated: the target is below the device size, the
// width 1 to 65535.
struct LoadParams {
    uint32_t start = 0;
    uint32_t length = 0;  // 0: all
    uint32_t target = 0;
    uint32_t width = 1;
};

// File addresses start to end (inclusive) are loaded.
struct LoadWindow {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t target = 0;
    uint32_t width = 1;
};

LoadWindow window_of(const LoadParams& p);

// The bytes of one data record that go into the unit, after the selection
// has gathered them in place: data[first] to data[first + count - 1] go to
// unit addresses destination onwards. count 0: nothing goes.
struct Placement {
    std::size_t first = 0;
    uint32_t count = 0;
    uint64_t destination = 0;
};

Placement place_record(const LoadWindow& w, uint32_t address, uint8_t* data, uint32_t count);

struct LoadTally {
    BytesLoaded bytes_loaded;
    driver::CorrectedCount corrected;  // up to the failing byte when a write failed
};

class LoadSink;
enum class LoadOutcome : uint8_t;

// Places the records of `reader` into the sink, the read position where
// the records start. Prints the description, the special records, the
// completion line or the reason for failing. Completed when the end record
// was reached.
LoadOutcome record_load(interp::CommandContext& ctx, LoadSink& sink, RecordReader& reader, const LoadParams& p,
                        LoadTally& tally);

}  // namespace zv::load
