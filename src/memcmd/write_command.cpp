// W: a stretch of memory into a file, byte for byte.
#include <algorithm>
#include <string>

#include "console/console.h"
#include "driver/unit_memory.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/file_names.h"
#include "interp/info_print.h"
#include "interp/interpreter.h"
#include "memcmd/memory_range.h"
#include "memcmd/write_command.h"
#include "platform/files.h"

namespace zv::memcmd {

using interp::CommandContext;
using interp::CommandResult;

namespace {

enum class Existing { kAsk, kOverwrite, kKeep };

struct ExistingKeyword {
    const char* name;
    Existing mode;
};
// Y skips the question and N refuses an existing file without asking; neither matters when the
// path is free.
constexpr ExistingKeyword kExistingKeywords[] = {{"Y", Existing::kOverwrite}, {"N", Existing::kKeep}};

enum WriteArg { kWriteFile, kWriteStart, kWriteLength, kWriteKeyword, kWriteArgs };

// Range, keyword, file name and the overwrite question are all settled before file.create(), so a
// refused command leaves an existing file as it was. After that the memory is copied through one
// buffer, a piece at a time.
CommandResult cmd_write(CommandContext& ctx) {
    const interp::ParsedArg& name = ctx.named(kWriteFile);
    uint32_t start = 0;
    uint32_t length = 0;
    if (!memory_range(ctx, kWriteStart, kWriteLength, start, length)) return CommandResult::kFailed;

    Existing mode = Existing::kAsk;
    // Without a keyword the mode stays kAsk, so an existing file leads to the question below.
    if (const interp::ParsedArg& keyword = ctx.named(kWriteKeyword); keyword.kind != interp::kAbsent) {
        const ExistingKeyword* row = interp::find_keyword(ctx.interp, keyword.text, kExistingKeywords);
        if (!row) return CommandResult::kFailed;
        mode = row->mode;
    }

    std::string path;
    if (!interp::file_name(ctx.interp, name, path)) return CommandResult::kFailed;
    if (platform::path_exists(path.c_str())) {
        if (mode == Existing::kKeep) {
            interp::command_error(ctx.interp, name.text, "OUTPUT FILE ALREADY EXISTS\a\n");
            return CommandResult::kFailed;
        }
        // Only 'Y' goes on; any other answer fails the command, with no error message from here.
        if (mode == Existing::kAsk && console::ask_yes_no(ctx.console, "OK to Overwrite existing file? (y/n): ") != 'Y')
            return CommandResult::kFailed;
    }

    platform::OutputFile file;
    std::string error;
    if (!file.create(path.c_str(), error)) {
        interp::command_error(ctx.interp, name.text, "ERROR CREATING OUTPUT FILE (%s)\a\n", error.c_str());
        return CommandResult::kFailed;
    }
    // A FIFO's reader may take its time.
    file.set_cancel_poll([&ctx] { return console::check_cancel(ctx.console); });
    interp::info_print(ctx.interp, "Writing %lX bytes to file\n", static_cast<unsigned long>(length));
    uint8_t buffer[kWorkBufferSize];
    bool written = true;
    console::ProgressScope progress(ctx.console, "Writing", length, interp::info_quiet(ctx.interp));
    const driver::UnitMemory memory = ctx.memory();
    // `written` in the condition ends the loop after the first failed write, and the cause is
    // sorted out after the close.
    for (uint32_t done = 0; done < length && written;) {
        // For 10000 bytes this gives 8192 and then 1808.
        const uint32_t k = std::min(length - done, kWorkBufferSize);
        memory.read(static_cast<uint16_t>(start + done), buffer, static_cast<uint16_t>(k));
        written = file.write(buffer, k);
        done += k;
        progress.update(done);
    }
    // An error that only shows when the data reaches the disk counts as a
    // short write too: the operator must not take a partial file for good.
    if (!file.close() || !written) {
        // close() stands first in the condition so that it runs even after a failed write; the
        // other way round, the short circuit would skip it. A cancel is tested before the error
        // texts, so it is not reported as a disk error.
        if (file.cancelled()) return CommandResult::kFailed;
        if (file.disk_full()) interp::command_error(ctx.interp, nullptr, "OUTPUT DISK FULL\a\n");
        else interp::command_error(ctx.interp, nullptr, "ERROR WRITING OUTPUT FILE (%s)\a\n", file.error().c_str());
        return CommandResult::kFailed;
    }
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kWriteCommand{'W', true, cmd_write, "Fvvk",
                                                  "W<file>,...     write memory to a file"};
// Guards the count of positions only: reordering WriteArg without the spec letters would still
// compile.
static_assert(interp::spec_positions(kWriteCommand.spec) == kWriteArgs);

}  // namespace zv::memcmd
