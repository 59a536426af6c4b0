#include "util/quit_command.h"

#include "interp/args.h"
#include "interp/error_report.h"

namespace zv::util {

using interp::CommandContext;
using interp::CommandResult;

namespace {

struct QuitKeyword {
    const char* name;
    CommandResult code;
};

constexpr QuitKeyword kQuitKeywords[] = {
    {"UIT", CommandResult::kQuitAsk}, {"N", CommandResult::kQuitNoSave},  {"UITN", CommandResult::kQuitNoSave},
    {"Y", CommandResult::kQuitSave},  {"UITY", CommandResult::kQuitSave},
};

enum QuitArg { kQuitKeyword, kQuitArgs };

CommandResult cmd_quit(CommandContext& ctx) {
    const interp::ParsedArg& keyword = ctx.named(kQuitKeyword);
    if (keyword.kind == interp::kAbsent) return CommandResult::kQuitAsk;
    const QuitKeyword* q = interp::find_keyword(ctx.interp, keyword.text, kQuitKeywords);
    if (!q) return CommandResult::kFailed;
    return q->code;
}

}  // namespace

constexpr interp::CommandDescriptor kQuitCommand{'Q', false, cmd_quit, "k",
                                                 "Q               quit: QY saves the settings, QN does not"};
static_assert(interp::spec_positions(kQuitCommand.spec) == kQuitArgs);

}  // namespace zv::util
