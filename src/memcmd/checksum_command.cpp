// S: the plain 16-bit sum of a stretch of memory.
#include <algorithm>

#include "console/console.h"
#include "driver/unit_memory.h"
#include "interp/args.h"
#include "interp/info_print.h"
#include "interp/interpreter.h"
#include "memcmd/checksum_command.h"
#include "memcmd/memory_range.h"

namespace zv::memcmd {

using interp::CommandContext;
using interp::CommandResult;

namespace {

enum ChecksumArg { kSumStart, kSumLength, kSumArgs };

CommandResult cmd_checksum(CommandContext& ctx) {
    uint32_t start = 0;
    uint32_t length = 0;
    if (!memory_range(ctx, kSumStart, kSumLength, start, length)) return CommandResult::kFailed;
    // The end shown is the last byte summed: start 0x100 with length 0x80 prints 0100 - 017F.
    interp::info_print(ctx.interp, "Computing Checksum of %04lX - %04lX\n", static_cast<unsigned long>(start),
                       static_cast<unsigned long>(start + length - 1));
    uint8_t buffer[kWorkBufferSize];
    // Carries out of 16 bits are dropped, so 0xFFFF plus a byte of 2 gives 0x0001.
    uint16_t sum = 0;
    console::ProgressScope progress(ctx.console, "Summing", length, interp::info_quiet(ctx.interp));
    const driver::UnitMemory memory = ctx.memory();
    for (uint32_t done = 0; done < length;) {
        // Full buffers until the remainder is smaller; the last pass takes just that, so no byte
        // past the range is summed.
        const uint32_t k = std::min(length - done, kWorkBufferSize);
        memory.read(static_cast<uint16_t>(start + done), buffer, static_cast<uint16_t>(k));
        for (uint32_t i = 0; i < k; ++i) sum = static_cast<uint16_t>(sum + buffer[i]);
        done += k;
        progress.update(done);
    }
    console::console_print(ctx.console, "CHECKSUM = %04X\n", static_cast<unsigned>(sum));
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kChecksumCommand{'S', true, cmd_checksum, "vv",
                                                     "S<start>,...    16-bit checksum of memory"};
// kSumArgs stands last in the enum and so equals the number of arguments; adding one to the spec
// or the enum alone stops the build here.
static_assert(interp::spec_positions(kChecksumCommand.spec) == kSumArgs);

}  // namespace zv::memcmd
