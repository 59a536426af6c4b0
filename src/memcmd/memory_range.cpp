/*
 * Turns two optional arguments into a stretch inside the current unit's memory, so that callers
 * can loop over it without bounds checks of their own. The start is settled first because the
 * default length is what remains after it.
 */
#include "memcmd/memory_range.h"

#include "interp/args.h"
#include "interp/error_report.h"

namespace zv::memcmd {

bool memory_range(interp::CommandContext& ctx, int start_index, int length_index, uint32_t& start, uint32_t& length) {
    const uint32_t size = ctx.memory().size();
    const interp::ParsedArg& start_arg = ctx.named(start_index);
    start = start_arg.kind == interp::kValue ? start_arg.value : 0;
    // Unsigned, so a negative start is refused as well.
    if (start >= size) {
        interp::command_error(ctx.interp, start_arg.text, "INVALID START ARGUMENT\a\n");
        return false;
    }
    const interp::ParsedArg& length_arg = ctx.named(length_index);
    length = length_arg.kind == interp::kValue ? length_arg.value : size - start;
    // Summed in 64 bits because 32 could wrap: start 10 and length FFFFFFF8 (hex) would come to 8
    // and pass.
    if (length == 0 || uint64_t{start} + length > size) {
        interp::command_error(ctx.interp, length_arg.text, "INVALID LENGTH ARGUMENT\a\n");
        return false;
    }
    return true;
}

}  // namespace zv::memcmd
