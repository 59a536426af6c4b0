#include "interp/command.h"

#include "interp/error_report.h"
#include "interp/interpreter.h"

namespace zv::interp {

const ParsedArg* CommandContext::arg(int n) const { return interp::arg(interp.args, n); }

CommandResult not_available(CommandContext& ctx) {
    command_error(ctx.interp, Marker{ctx.line, ctx.rest_of_line - 1}, "COMMAND NOT AVAILABLE YET\a\n");
    return CommandResult::kFailed;
}

}  // namespace zv::interp
