// F: fills a stretch of memory with one value.
#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "driver/unit_memory.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/info_print.h"
#include "interp/interpreter.h"
#include "memcmd/fill_command.h"
#include "memcmd/memory_range.h"

namespace zv::memcmd {

using interp::CommandContext;
using interp::CommandResult;

namespace {

enum FillArg { kFillValue, kFillStart, kFillLength, kFillArgs };

// Checks the value and the range before anything is written, then writes the same prepared buffer
// piece by piece. A cancelled fill and an uncorrectable write both return kFailed, but only the
// first reports how much was filled.
CommandResult cmd_fill(CommandContext& ctx) {
    const interp::ParsedArg& value = ctx.named(kFillValue);
    // The comparison is unsigned, so a negative value is refused here, whereas the data list of
    // Edit takes -128 and up.
    if (value.value > 0xFF) {
        interp::command_error(ctx.interp, value.text, "INVALID FILL VALUE, 00 - FF REQUIRED\a\n");
        return CommandResult::kFailed;
    }
    uint8_t buffer[kWorkBufferSize];
    // Every piece holds the same byte, so the buffer is set once and the loop never touches it
    // again.
    std::memset(buffer, static_cast<int>(value.value), sizeof buffer);
    uint32_t start = 0;
    uint32_t length = 0;
    if (!memory_range(ctx, kFillStart, kFillLength, start, length)) return CommandResult::kFailed;

    interp::info_print(ctx.interp, "Filling %lX bytes at offset %lX with %02X\n", static_cast<unsigned long>(length),
                       static_cast<unsigned long>(start), static_cast<unsigned>(value.value));
    console::ProgressScope progress(ctx.console, "Filling", length, interp::info_quiet(ctx.interp));
    const driver::UnitMemory memory = ctx.memory();
    driver::CorrectedCount corrected;
    uint32_t done = 0;
    uint32_t k = 0;
    // On a terminal a piece, every copy of a small device written in it,
    // polls as it goes: it takes seconds on a slow port. A script's keys
    // are all in hand, so it keeps its one poll a piece.
    const driver::WritePoll poll = [&](uint32_t step, uint32_t steps) {
        // Captures `done` and `k` by reference, so one poll object serves all pieces and sees the
        // current position each time it is called.
        return console::check_cancel_within(ctx.console, done, k, step, steps);
    };
    const driver::WritePoll* live = ctx.console.terminal.keys_scripted() ? nullptr : &poll;
    const auto incomplete = [&] {
        // Only the pieces written whole, every copy, count as filled.
        interp::info_print(ctx.interp, "Fill Incomplete %lX bytes filled with #%lu corrected RAM write error(s)\n",
                           static_cast<unsigned long>(done), static_cast<unsigned long>(corrected.value));
        return CommandResult::kFailed;
    };
    while (done < length) {
        // Asked before each piece, so a cancel noticed here leaves that piece wholly unwritten.
        if (console::check_cancel(ctx.console)) return incomplete();
        // The last piece may be short: 20000 bytes go as 8192, 8192 and 3616.
        k = std::min(length - done, kWorkBufferSize);
        const driver::WriteResult written = memory.verified_write(static_cast<uint16_t>(start + done), buffer,
                                                                  static_cast<uint16_t>(k), live);
        // Added before the result is examined, so the incomplete report also counts corrections
        // made in a piece that was then stopped.
        corrected += written.corrected;
        if (!written.ok) {
            interp::report_uncorrectable_write(ctx.interp, written.failing_address);
            return CommandResult::kFailed;
        }
        // Leaves before `done` moves on: a stop in the second piece reports 2000 (hex) bytes, even
        // if part of that piece was already written.
        if (written.stopped) return incomplete();
        done += k;
        progress.update(done);
    }
    if (corrected.value != 0)
        interp::info_print(ctx.interp, "Fill Completed with #%lu corrected RAM write error(s)\n",
                           static_cast<unsigned long>(corrected.value));
    else interp::info_print(ctx.interp, "Fill Completed with no errors\n");
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kFillCommand{'F', true, cmd_fill, "Vvv",
                                                 "F<value>,...    fill memory with one byte value"};
// The letters of the spec and the FillArg names must keep the same order; this compares only their
// number.
static_assert(interp::spec_positions(kFillCommand.spec) == kFillArgs);

}  // namespace zv::memcmd
