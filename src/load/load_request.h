// One load, in three steps that L, B and V share: the request (the file
// and the numbers, typed or the unit's load defaults), the read that
// places the request's bytes into a sink, and the request kept as the
// unit's defaults.
#pragma once

#include <cstdint>
#include <string>

#include "interp/args.h"
#include "interp/command.h"
#include "interp/error_report.h"
#include "load/load_formats.h"
#include "load/load_sink.h"
#include "load/record_load.h"

namespace zv::load {

enum LoadPosition { kLoadFile, kLoadStart, kLoadLength, kLoadTarget, kLoadWidth, kLoadPositions };
// L's arguments, and V's.
inline constexpr char kLoadSpec[] = "fvvvv";
static_assert(interp::spec_positions(kLoadSpec) == kLoadPositions);

struct LoadRequest {
    bool given = false;  // arguments were typed; else the unit's defaults are repeated
    const interp::ParsedArg* args[kLoadPositions] = {};
    std::string name;   // as opened: decoded, "~/" expanded
    std::string shown;  // the name as it types back
    LoadParams p;
    uint32_t width_argument = 0;  // as asked for: a width of 0 is kept as 0
    // When set, a file of another format is not read: B keeps a unit's
    // program from turning into the text of a failed build.
    FileFormat required = FileFormat::kUnknown;

    // Argument errors point at the argument as typed; a load repeated from
    // the defaults has nothing typed to point at.
    interp::Marker marker(LoadPosition at) const { return given ? interp::Marker(args[at]->text) : interp::Marker(); }
    // Errors about the file point at its name as typed, or as shown.
    interp::Marker name_marker() const { return interp::Marker(given ? args[kLoadFile]->text : shown.c_str()); }
};

// The request of the command's arguments, or of the unit's defaults when
// none was typed. False after reporting a name that cannot be used.
bool request_of_command(interp::CommandContext& ctx, LoadRequest& load);
// The request of the unit's load defaults, as a bare L makes it.
LoadRequest request_of_defaults(const settings::UnitRecord& unit);

// Checks the request, opens its file, tells the format and places the
// file's bytes into the sink, printing what L prints. `format` gets the
// format the file was read as.
LoadOutcome read_load(interp::CommandContext& ctx, LoadRequest& load, LoadSink& sink, FileFormat& format);

// A completed load with arguments becomes the unit's load defaults.
void remember(interp::CommandContext& ctx, const LoadRequest& load);

}  // namespace zv::load
