// The L command, in its steps: the arguments or the unit's defaults, the
// checks that need no file, the file opened and its format told from its
// first piece, the binary or record file load, and the arguments of a
// completed load kept as the unit's load defaults.
#include "load/load_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/file_names.h"
#include "interp/interpreter.h"
#include "interp/sources.h"
#include "load/binary_load.h"
#include "load/load_buffer.h"
#include "load/load_formats.h"
#include "load/load_messages.h"
#include "load/record_load.h"
#include "platform/files.h"

namespace zv::load {

namespace {

using interp::CommandResult;
using interp::Marker;

constexpr uint32_t kMaxWidth = 65535;
constexpr std::size_t kStoredNameLength = records::kLoadFileSize - 1;

enum Position { kFile, kStart, kLength, kTarget, kWidth, kPositions };

constexpr char kSpec[] = "fvvvv";
static_assert(interp::spec_positions(kSpec) == kPositions);

// The load in hand: what was asked for, and where its errors point.
struct LoadRequest {
    bool given = false;  // arguments were typed; else the unit's defaults are repeated
    const interp::ParsedArg* args[kPositions] = {};
    std::string name;   // as opened: decoded, "~/" expanded
    std::string shown;  // the name as it types back
    LoadParams p;
    uint32_t width_argument = 0;  // as asked for: a width of 0 is kept as 0

    // Argument errors point at the argument as typed; a load repeated from
    // the defaults has nothing typed to point at.
    Marker marker(Position at) const { return given ? Marker(args[at]->text) : Marker(); }
    // Errors about the file point at its name as typed, or as shown.
    Marker name_marker() const { return Marker(given ? args[kFile]->text : shown.c_str()); }
};

// The open load file with its first piece in the buffer, and its format.
struct OpenLoad {
    platform::InputFile file;
    FileSource source{file};
    LoadBuffer buffer;  // one command's work buffer, as the memory commands keep theirs
    DetectedFormat format;
};

bool resolve(interp::CommandContext& ctx, LoadRequest& load) {
    for (int i = 0; i < kPositions; ++i) {
        load.args[i] = ctx.arg(i);
        load.given |= load.args[i]->kind != interp::kAbsent;
    }
    const records::UnitRecord& unit = ctx.unit->record;
    if (load.given) {
        if (!interp::file_name(ctx.interp, *load.args[kFile], load.name)) return false;
        load.p = {load.args[kStart]->value, load.args[kLength]->value, load.args[kTarget]->value,
                  load.args[kWidth]->value};
    } else {
        load.name.assign(unit.load_file, strnlen(unit.load_file, sizeof unit.load_file));
        load.p = {unit.load_start, unit.load_length, unit.load_target, unit.load_width};
    }
    load.width_argument = load.p.width;
    return true;
}

// What can be checked without the file: a name, and a window that fits the
// device. A repeated load says first what it repeats.
bool check(interp::CommandContext& ctx, LoadRequest& load) {
    interp::Interpreter& in = ctx.interp;
    LoadParams& p = load.p;
    if (load.name.empty()) {
        interp::command_error(in, nullptr, "LOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\n");
        return false;
    }
    load.shown = interp::typed_form(load.name);
    if (!load.given)
        console::console_print(ctx.console, "Using: %s,%lX,%lX,%lX,%lX\n", load.shown.c_str(),
                               static_cast<unsigned long>(p.start), static_cast<unsigned long>(p.length),
                               static_cast<unsigned long>(p.target), static_cast<unsigned long>(p.width));

    const uint64_t device_size = ctx.unit->record.device_size;
    if (p.target >= device_size) {
        interp::command_error(in, load.marker(kTarget), "INVALID TARGET ADDRESS ARGUMENT\a\n");
        return false;
    }
    if (p.length != 0 && uint64_t{p.target} + p.length > device_size) {
        interp::command_error(in, load.marker(kLength), "INVALID LENGTH ARGUMENT\a\n");
        return false;
    }
    if (p.width == 0) p.width = 1;
    if (p.width > kMaxWidth) {
        interp::command_error(in, load.marker(kWidth), "INVALID WIDTH ARGUMENT\a\n");
        return false;
    }
    return true;
}

bool open_and_detect(interp::CommandContext& ctx, const LoadRequest& load, OpenLoad& open) {
    interp::Interpreter& in = ctx.interp;
    std::string error;
    if (!open.file.open(load.name.c_str(), error)) {
        interp::command_error(in, load.name_marker(), "CAN'T OPEN LOAD FILE (%s)\a\n", error.c_str());
        return false;
    }
    // A FIFO or a device may keep the load waiting for its bytes.
    open.file.set_cancel_poll([&ctx] { return console::check_cancel(ctx.console); });

    reset(open.buffer, open.source);
    refill(open.buffer);
    if (report_source_stopped(in, open.source)) return false;
    if (open.buffer.end == 0) {
        interp::command_error(in, load.name_marker(), "LOAD FILE IS EMPTY\a\n");
        return false;
    }
    open.format = detect_format(open.buffer);
    return true;
}

bool run_records(interp::CommandContext& ctx, const LoadRequest& load, OpenLoad& open) {
    RecordReader& reader = *open.format.reader;
    // How much of the window a record file fills is known only at its
    // end; how far through the file the load has read is always true.
    char label[24];
    std::snprintf(label, sizeof label, "Reading %s-File", reader.kind_name());
    // A stream's length is known only at its end (0 shows no total).
    console::ProgressScope progress(ctx.console, label, open.file.length(), interp::info_quiet(ctx.interp));
    // Within the first piece, so a stream needs no seek.
    if (!position_at(open.buffer, open.format.records_from)) {
        report_source_stopped(ctx.interp, open.source);
        return false;
    }
    LoadTally tally;
    return record_load(ctx, reader, load.p, tally);
}

bool run_binary(interp::CommandContext& ctx, const LoadRequest& load, OpenLoad& open) {
    interp::Interpreter& in = ctx.interp;
    const LoadParams& p = load.p;
    const uint64_t device_size = ctx.unit->record.device_size;
    uint64_t file_length = open.file.length();
    std::vector<uint8_t> selected;
    if (!open.file.size_known()) {
        // A stream is read once, up to one byte past the last that the
        // window could take, so that it is too short or too big exactly
        // as a file of its length would be.
        const uint64_t reach = p.length != 0 ? p.length - 1 : device_size - p.target;
        const uint64_t cap = p.start + reach * p.width + 1;
        if (!read_stream(ctx, open.buffer, p.start, p.width, cap, selected, file_length)) return false;
    }
    if (p.start >= file_length) {
        interp::command_error(in, load.marker(kStart), "INVALID START ARGUMENT\a\n");
        return false;
    }
    // Wide arithmetic: start, length and width of 32 bits each may
    // name a last byte far past what 32 bits hold.
    const bool computed = p.length == 0;
    const uint64_t length = computed ? (file_length - p.start + p.width - 1) / p.width : p.length;
    const uint64_t last_byte = p.start + (length - 1) * p.width;
    if (last_byte >= file_length || p.target + length > device_size) {
        if (computed)
            interp::command_error(in, nullptr, "LOAD FILE IS TOO BIG\a\n");
        else
            interp::command_error(in, load.marker(kLength), "INVALID LENGTH ARGUMENT\a\n");
        return false;
    }
    LoadParams binary = p;
    binary.length = static_cast<uint32_t>(length);
    console::ProgressScope progress(ctx.console, "Loading", binary.length, interp::info_quiet(in));
    LoadTally tally;
    if (open.file.size_known()) return binary_load(ctx, open.buffer, binary, tally);
    // The stream's bytes were chosen as they went by.
    print_load_description(in, "Binary", binary.start, binary.length, binary.target, binary.width);
    MemorySource chosen(selected.data(), selected.size());
    reset(open.buffer, chosen);
    refill(open.buffer);
    return place_binary(ctx, open.buffer, LoadParams{0, binary.length, binary.target, 1}, tally);
}

// A completed load with arguments becomes the unit's load defaults.
void remember(interp::CommandContext& ctx, const LoadRequest& load) {
    records::UnitRecord& unit = ctx.unit->record;
    // A name the record cannot hold whole is not kept: a cut name would
    // make a later L open some other file, or none. Nor are the numbers:
    // without their file they would repeat nothing.
    if (load.name.size() > kStoredNameLength) {
        unit.load_file[0] = 0;
        unit.load_start = unit.load_length = 0;
        unit.load_target = unit.load_width = 0;
        interp::info_print(ctx.interp, "Load defaults not kept: the file name is longer than %zu characters\n",
                           kStoredNameLength);
        return;
    }
    std::memcpy(unit.load_file, load.name.c_str(), load.name.size() + 1);
    unit.load_start = load.p.start;
    unit.load_length = load.p.length;
    unit.load_target = static_cast<uint16_t>(load.p.target);
    unit.load_width = static_cast<uint16_t>(load.width_argument);
}

}  // namespace

CommandResult cmd_load(interp::CommandContext& ctx) {
    LoadRequest load;
    if (!resolve(ctx, load) || !check(ctx, load)) return CommandResult::kFailed;
    OpenLoad open;
    if (!open_and_detect(ctx, load, open)) return CommandResult::kFailed;
    const bool loaded = open.format.reader != nullptr ? run_records(ctx, load, open) : run_binary(ctx, load, open);
    open.file.close();
    if (!loaded) return CommandResult::kFailed;
    if (load.given) remember(ctx, load);
    return CommandResult::kDone;
}

const interp::CommandDescriptor kLoadCommand{'L', true, cmd_load, kSpec};

}  // namespace zv::load
