/*
 * Stores a checked unit number in ctx.header, leaving the port and the driver untouched.
 */
#include "units/unit_command.h"

#include "interp/args.h"
#include "interp/error_report.h"

namespace zv::units {

using interp::CommandContext;
using interp::CommandResult;

namespace {

enum UnitArg { kUnitNumber, kUnitArgs };

CommandResult cmd_unit(CommandContext& ctx) {
    const interp::ParsedArg& a = ctx.named(kUnitNumber);
    // Tested before the cast to uint8_t, which would turn 256 into unit 0. The header keeps its
    // old unit on failure.
    if (a.value > 3) {
        interp::command_error(ctx.interp, a.text, "INVALID UNIT SELECTION\a\n");
        return CommandResult::kFailed;
    }
    ctx.header.unit = static_cast<uint8_t>(a.value);
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kUnitCommand{'U', false, cmd_unit, "V",
                                                 "U<unit>         select the unit on the port, 0-3"};
static_assert(interp::spec_positions(kUnitCommand.spec) == kUnitArgs);

}  // namespace zv::units
