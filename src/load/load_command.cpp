// The L command: recognises the file's format by its first byte and first
// record, checks the arguments against the device and the file, runs the
// binary loader or the record file load loop, and keeps the arguments of a
// successful load as the unit's load defaults.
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
#include "load/intel_hex.h"
#include "load/load_buffer.h"
#include "load/load_messages.h"
#include "load/record_load.h"
#include "load/s_records.h"
#include "platform/files.h"

namespace zv::load {

namespace {

using interp::CommandResult;
using interp::Marker;

constexpr uint32_t kMaxWidth = 65535;
constexpr std::size_t kStoredNameLength = records::kLoadFileSize - 1;

enum Position { kFile, kStart, kLength, kTarget, kWidth, kPositions };

}  // namespace

CommandResult cmd_load(interp::CommandContext& ctx) {
    interp::Interpreter& in = ctx.interp;
    records::UnitRecord& unit = ctx.unit->record;
    const interp::ParsedArg* args[kPositions];
    bool given = false;
    for (int i = 0; i < kPositions; ++i) {
        args[i] = ctx.arg(i);
        given |= args[i]->kind != interp::kAbsent;
    }

    std::string name;
    LoadParams p;
    if (given) {
        if (!interp::file_name(in, *args[kFile], name)) return CommandResult::kFailed;
        p.start = args[kStart]->value;
        p.length = args[kLength]->value;
        p.target = args[kTarget]->value;
        p.width = args[kWidth]->value;
    } else {
        name.assign(unit.load_file, strnlen(unit.load_file, sizeof unit.load_file));
        p.start = unit.load_start;
        p.length = unit.load_length;
        p.target = unit.load_target;
        p.width = unit.load_width;
    }
    const uint32_t width_argument = p.width;
    // Argument errors point at the argument as typed; a load repeated from
    // the defaults has nothing typed to point at.
    auto marker = [&](Position at) { return given ? Marker(args[at]->text) : Marker(); };

    if (name.empty()) {
        interp::command_error(in, nullptr, "LOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\n");
        return CommandResult::kFailed;
    }
    // Errors about the file point at its name as typed, or as shown.
    const std::string shown = interp::typed_form(name);
    const char* name_marker = given ? args[kFile]->text : shown.c_str();
    if (!given)
        console::console_print(ctx.console, "Using: %s,%lX,%lX,%lX,%lX\n", shown.c_str(),
                               static_cast<unsigned long>(p.start), static_cast<unsigned long>(p.length),
                               static_cast<unsigned long>(p.target), static_cast<unsigned long>(p.width));

    const uint64_t device_size = unit.device_size;
    if (p.target >= device_size) {
        interp::command_error(in, marker(kTarget), "INVALID TARGET ADDRESS ARGUMENT\a\n");
        return CommandResult::kFailed;
    }
    if (p.length != 0 && uint64_t{p.target} + p.length > device_size) {
        interp::command_error(in, marker(kLength), "INVALID LENGTH ARGUMENT\a\n");
        return CommandResult::kFailed;
    }
    if (p.width == 0) p.width = 1;
    if (p.width > kMaxWidth) {
        interp::command_error(in, marker(kWidth), "INVALID WIDTH ARGUMENT\a\n");
        return CommandResult::kFailed;
    }

    platform::InputFile file;
    std::string error;
    if (!file.open(name.c_str(), error)) {
        interp::command_error(in, Marker(name_marker), "CAN'T OPEN LOAD FILE (%s)\a\n", error.c_str());
        return CommandResult::kFailed;
    }
    // A FIFO or a device may keep the load waiting for its bytes.
    file.set_cancel_poll([&ctx] { return console::check_cancel(ctx.console); });

    FileSource source(file);
    LoadBuffer buffer;  // one command's work buffer, as the memory commands keep theirs
    reset(buffer, source);
    refill(buffer);
    if (report_source_stopped(in, source)) return CommandResult::kFailed;
    if (buffer.end == 0) {
        interp::command_error(in, Marker(name_marker), "LOAD FILE IS EMPTY\a\n");
        return CommandResult::kFailed;
    }

    // A record file is one whose first record reads as one, whatever its
    // type; anything else is taken byte for byte. The first record starts
    // the file, so it lies in the first piece: nothing here seeks.
    IntelHexReader hex(buffer);
    SRecordReader srec(buffer);
    RecordReader* reader = nullptr;
    if (buffer.bytes[0] == ':') reader = &hex;
    if (buffer.bytes[0] == 'S') reader = &srec;
    if (reader != nullptr) {
        Record first;
        reader->restart();
        if (!reader->next(first, true)) reader = nullptr;
        if (report_source_stopped(in, source)) return CommandResult::kFailed;
    }

    LoadTally tally;
    bool loaded;
    if (reader != nullptr) {
        // How much of the window a record file fills is known only at its
        // end; how far through the file the load has read is always true.
        char label[24];
        std::snprintf(label, sizeof label, "Reading %s-File", reader->kind_name());
        // A stream's length is known only at its end (0 shows no total).
        console::ProgressScope progress(ctx.console, label, file.length(), interp::info_quiet(in));
        if (!position_at(buffer, 0)) {
            report_source_stopped(in, source);
            return CommandResult::kFailed;
        }
        loaded = record_load(ctx, *reader, p, tally);
    } else {
        uint64_t file_length = file.length();
        std::vector<uint8_t> selected;
        if (!file.size_known()) {
            // A stream is read once, up to one byte past the last that the
            // window could take, so that it is too short or too big exactly
            // as a file of its length would be.
            const uint64_t reach = p.length != 0 ? p.length - 1 : device_size - p.target;
            const uint64_t cap = p.start + reach * p.width + 1;
            if (!read_stream(ctx, buffer, p.start, p.width, cap, selected, file_length))
                return CommandResult::kFailed;
        }
        if (p.start >= file_length) {
            interp::command_error(in, marker(kStart), "INVALID START ARGUMENT\a\n");
            return CommandResult::kFailed;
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
                interp::command_error(in, marker(kLength), "INVALID LENGTH ARGUMENT\a\n");
            return CommandResult::kFailed;
        }
        LoadParams binary = p;
        binary.length = static_cast<uint32_t>(length);
        console::ProgressScope progress(ctx.console, "Loading", binary.length, interp::info_quiet(in));
        if (file.size_known()) {
            loaded = binary_load(ctx, buffer, binary, tally);
        } else {
            // The stream's bytes were chosen as they went by.
            print_load_description(in, "Binary", binary.start, binary.length, binary.target, binary.width);
            MemorySource chosen(selected.data(), selected.size());
            reset(buffer, chosen);
            refill(buffer);
            loaded = place_binary(ctx, buffer, LoadParams{0, binary.length, binary.target, 1}, tally);
        }
    }
    file.close();
    if (!loaded) return CommandResult::kFailed;

    if (given) {
        // A name the record cannot hold whole is not kept: a cut name
        // would make a later L open some other file, or none. Nor are the
        // numbers: without their file they would repeat nothing.
        if (name.size() > kStoredNameLength) {
            unit.load_file[0] = 0;
            unit.load_start = unit.load_length = 0;
            unit.load_target = unit.load_width = 0;
            interp::info_print(in, "Load defaults not kept: the file name is longer than %zu characters\n",
                               kStoredNameLength);
            return CommandResult::kDone;
        }
        std::memcpy(unit.load_file, name.c_str(), name.size() + 1);
        unit.load_start = p.start;
        unit.load_length = p.length;
        unit.load_target = static_cast<uint16_t>(p.target);
        unit.load_width = static_cast<uint16_t>(width_argument);
    }
    return CommandResult::kDone;
}

constexpr interp::CommandDescriptor kLoadCommand{'L', true, cmd_load, "fvvvv"};
static_assert(interp::spec_positions(kLoadCommand.spec) == kPositions);

}  // namespace zv::load
