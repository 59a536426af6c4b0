/*
 * Sets the current port from the number given to P; the current unit number stays as it was and no
 * driver call is made.
 */
#include "units/port_command.h"

#include "interp/args.h"
#include "interp/error_report.h"
#include "units/config.h"

namespace zv::units {

using interp::CommandContext;
using interp::CommandResult;

namespace {

enum PortArg { kPortNumber, kPortArgs };

CommandResult cmd_port(CommandContext& ctx) {
    const interp::ParsedArg& a = ctx.named(kPortNumber);
    // The value is checked before the cast to 16 bits, and a refused one leaves the old port
    // selected.
    if (!is_valid_port(a.value)) {
        interp::command_error(ctx.interp, a.text, "INVALID PORT SELECTION\a\n");
        return CommandResult::kFailed;
    }
    ctx.header.port = static_cast<uint16_t>(a.value);
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kPortCommand{'P', false, cmd_port, "V",
                                                 "P<port>         select the port: 1-4 or a base address"};
static_assert(interp::spec_positions(kPortCommand.spec) == kPortArgs);

}  // namespace zv::units
