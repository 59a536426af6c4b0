/*
 * Turns the optional keyword after B into one flag, whether to hold reset, and leaves the rest to
 * watch_and_reload, whose result is the command's own.
 */
#include "load/build_command.h"

#include "interp/args.h"
#include "interp/error_report.h"
#include "load/build_loop.h"

namespace zv::load {

using interp::CommandContext;
using interp::CommandResult;

namespace {

constexpr char kBuildSpec[] = "k";
enum Position { kMode, kPositions };
// Stops the build when the spec and the enum disagree on the number of positions.
static_assert(kPositions == interp::spec_positions(kBuildSpec));

struct ModeKeyword {
    const char* name;
    bool reset;
};
constexpr ModeKeyword kModeKeywords[] = {{"R", true}};

CommandResult cmd_build(CommandContext& ctx) {
    bool reset = false;
    if (const interp::ParsedArg& arg = ctx.named(kMode); arg.kind != interp::kAbsent) {
        const ModeKeyword* row = interp::find_keyword(ctx.interp, arg.text, kModeKeywords);
        // An unmatched keyword fails the command before any file is watched.
        if (!row) return CommandResult::kFailed;
        reset = row->reset;
    }
    return watch_and_reload(ctx, reset);
}

}  // namespace

const interp::CommandDescriptor kBuildCommand{
    'B', false, cmd_build, kBuildSpec, "B, BR           reload units as their load files are rebuilt; BR holds reset"};

}  // namespace zv::load
