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
#include "interp/info_print.h"
#include "interp/interpreter.h"
#include "load/binary_load.h"
#include "load/load_buffer.h"
#include "load/load_formats.h"
#include "load/load_messages.h"
#include "load/load_request.h"
#include "load/record_load.h"
#include "platform/files.h"

namespace zv::load {

namespace {

using interp::CommandResult;

constexpr uint32_t kMaxWidth = 65535;
constexpr std::size_t kStoredNameLength = settings::kLoadFileSize - 1;

// The open load file with its first piece in the buffer, and its format.
struct OpenLoad {
    platform::InputFile file;
    FileSource source{file};
    LoadBuffer buffer;  // one command's work buffer, as the memory commands keep theirs
    DetectedFormat format;
};

const char* format_noun(FileFormat format) {
    switch (format) {
        case FileFormat::kIntelHex: return "an Intel hex file";
        case FileFormat::kSRecord: return "an S-record file";
        case FileFormat::kBinary: return "a binary image";
        case FileFormat::kUnknown: break;
    }
    return "";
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
        interp::command_error(in, load.marker(kLoadTarget), "INVALID TARGET ADDRESS ARGUMENT\a\n");
        return false;
    }
    if (p.length != 0 && uint64_t{p.target} + p.length > device_size) {
        interp::command_error(in, load.marker(kLoadLength), "INVALID LENGTH ARGUMENT\a\n");
        return false;
    }
    if (p.width == 0) p.width = 1;
    if (p.width > kMaxWidth) {
        interp::command_error(in, load.marker(kLoadWidth), "INVALID WIDTH ARGUMENT\a\n");
        return false;
    }
    return true;
}

LoadOutcome open_and_detect(interp::CommandContext& ctx, const LoadRequest& load, OpenLoad& open) {
    interp::Interpreter& in = ctx.interp;
    std::string error;
    if (!open.file.open(load.name.c_str(), error)) {
        interp::command_error(in, load.name_marker(), "CAN'T OPEN LOAD FILE (%s)\a\n", error.c_str());
        return LoadOutcome::kFailed;
    }
    // A FIFO or a device may keep the load waiting for its bytes.
    open.file.set_cancel_poll([&ctx] { return console::check_cancel(ctx.console); },
                              [&ctx] { return console::check_cancel_unfed(ctx.console); });

    reset(open.buffer, open.source);
    refill(open.buffer);
    if (report_source_stopped(in, open.source)) return stopped(open.source);
    if (open.buffer.end == 0) {
        interp::command_error(in, load.name_marker(), "LOAD FILE IS EMPTY\a\n");
        return LoadOutcome::kFailed;
    }
    open.format = detect_format(open.buffer);
    if (load.required != FileFormat::kUnknown && open.format.format != load.required) {
        interp::command_error(in, nullptr, "%s: no longer %s\a\n", load.shown.c_str(), format_noun(load.required));
        return LoadOutcome::kFailed;
    }
    return LoadOutcome::kCompleted;
}

LoadOutcome run_records(interp::CommandContext& ctx, LoadSink& sink, const LoadRequest& load, OpenLoad& open) {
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
        return stopped(open.source);
    }
    LoadTally tally;
    return record_load(ctx, sink, reader, load.p, tally);
}

LoadOutcome run_binary(interp::CommandContext& ctx, LoadSink& sink, const LoadRequest& load, OpenLoad& open) {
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
        const LoadOutcome read = read_stream(ctx, open.buffer, p.start, p.width, cap, selected, file_length);
        if (read != LoadOutcome::kCompleted) return read;
    }
    if (p.start >= file_length) {
        interp::command_error(in, load.marker(kLoadStart), "INVALID START ARGUMENT\a\n");
        return LoadOutcome::kFailed;
    }
    // Wide arithmetic: start, length and width of 32 bits each may
    // name a last byte far past what 32 bits hold.
    const bool computed = p.length == 0;
    const uint64_t length = computed ? (file_length - p.start + p.width - 1) / p.width : p.length;
    const uint64_t last_byte = p.start + (length - 1) * p.width;
    if (last_byte >= file_length || p.target + length > device_size) {
        if (computed) interp::command_error(in, nullptr, "LOAD FILE IS TOO BIG\a\n");
        else interp::command_error(in, load.marker(kLoadLength), "INVALID LENGTH ARGUMENT\a\n");
        return LoadOutcome::kFailed;
    }
    LoadParams binary = p;
    binary.length = static_cast<uint32_t>(length);
    console::ProgressScope progress(ctx.console, "Loading", binary.length, interp::info_quiet(in));
    LoadTally tally;
    if (open.file.size_known()) return binary_load(ctx, sink, open.buffer, binary, tally);
    // The stream's bytes were chosen as they went by.
    print_load_description(in, "Binary", sink.verb(), binary.start, binary.length, binary.target, binary.width);
    MemorySource chosen(selected.data(), selected.size());
    reset(open.buffer, chosen);
    refill(open.buffer);
    return place_binary(ctx, sink, open.buffer, LoadParams{0, binary.length, binary.target, 1}, tally);
}

}  // namespace

bool request_of_command(interp::CommandContext& ctx, LoadRequest& load) {
    for (int i = 0; i < kLoadPositions; ++i) {
        load.args[i] = &ctx.named(i);
        load.given |= load.args[i]->kind != interp::kAbsent;
    }
    if (!load.given) {
        load = request_of_defaults(ctx.unit->record);
        return true;
    }
    if (!interp::file_name(ctx.interp, *load.args[kLoadFile], load.name)) return false;
    load.p = {load.args[kLoadStart]->value, load.args[kLoadLength]->value, load.args[kLoadTarget]->value,
              load.args[kLoadWidth]->value};
    load.width_argument = load.p.width;
    return true;
}

LoadRequest request_of_defaults(const settings::UnitRecord& unit) {
    LoadRequest load;
    load.name.assign(unit.load_file, strnlen(unit.load_file, sizeof unit.load_file));
    load.p = {unit.load_start, unit.load_length, unit.load_target, unit.load_width};
    load.width_argument = load.p.width;
    return load;
}

LoadOutcome read_load(interp::CommandContext& ctx, LoadRequest& load, LoadSink& sink, FileFormat& format) {
    if (!check(ctx, load)) return LoadOutcome::kFailed;
    OpenLoad open;
    const LoadOutcome opened = open_and_detect(ctx, load, open);
    if (opened != LoadOutcome::kCompleted) return opened;
    format = open.format.format;
    const LoadOutcome outcome = open.format.reader != nullptr ? run_records(ctx, sink, load, open)
                                                              : run_binary(ctx, sink, load, open);
    open.file.close();
    return outcome;
}

void remember(interp::CommandContext& ctx, const LoadRequest& load) {
    settings::UnitRecord& unit = ctx.unit->record;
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

namespace {

CommandResult cmd_load(interp::CommandContext& ctx) {
    LoadRequest load;
    if (!request_of_command(ctx, load)) return CommandResult::kFailed;
    // The units take the bytes as they are read.
    UnitSink unit(ctx.memory());
    FileFormat format = FileFormat::kUnknown;
    if (read_load(ctx, load, unit, format) != LoadOutcome::kCompleted) return CommandResult::kFailed;
    ctx.unit->loaded_format = static_cast<uint8_t>(format);
    if (load.given) remember(ctx, load);
    return CommandResult::kDone;
}

}  // namespace

const interp::CommandDescriptor kLoadCommand{'L', true, cmd_load, kLoadSpec,
                                             "L<file>,...     load an Intel hex, S-record or binary file"};

}  // namespace zv::load
