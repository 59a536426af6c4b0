/*
 * Turns two optional arguments into a start and length inside the current unit's memory; the start
 * is settled first, because the default length runs from it to the device end.
 */
#include "memcmd/memory_range.h"

#include "interp/args.h"
#include "interp/error_report.h"

namespace zv::memcmd {

bool memory_range(interp::CommandContext& ctx, int start_index, int length_index, uint32_t& start,
                  uint32_t& length) {
    const uint32_t size = ctx.memory().size();
    const interp::ParsedArg* a = ctx.arg(start_index);
    start = a && a->kind == interp::kValue ? a->value : 0;
    // Unsigned, so a negative start is refused as well.
    if (start >= size) {
        interp::command_error(ctx.interp, a->text, "INVALID START ARGUMENT\a\n");
        return false;
    }
    a = ctx.arg(length_index);
    length = a && a->kind == interp::kValue ? a->value : size - start;
    // Added in 64 bits: start 1 with length FFFFFFFF would wrap to 0 in 32 bits and pass.
    if (length == 0 || uint64_t{start} + length > size) {
        interp::command_error(ctx.interp, a->text, "INVALID LENGTH ARGUMENT\a\n");
        return false;
    }
    return true;
}

}  // namespace zv::memcmd
