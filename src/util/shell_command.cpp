#include "util/shell_command.h"

#include <string>

#include "console/console.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/interpreter.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "util/utility_state.h"

namespace zv::util {

namespace {

using interp::CommandResult;

// Shells started from here show that they run inside zv: DOS shells by one
// more ">" (PROMPT), sh-like ones by a "(zv) " in front (PS1). Made once a
// run, so a second ! finds the marker in the environment and adds no more.
void mark_prompt(ShellState& state) {
    if (state.prompt_set) return;
    state.prompt_set = true;
    const char* prompt = platform::get_env("PROMPT");
    platform::set_env("PROMPT", (std::string(prompt ? prompt : "$n$g") + "$g").c_str());
    const char* ps1 = platform::get_env("PS1");
    platform::set_env("PS1", ("(zv) " + std::string(ps1 ? ps1 : "$ ")).c_str());
}

CommandResult failed(interp::CommandContext& ctx, const platform::ChildEnd& end) {
    console::console_resume(ctx.console, false);
    interp::command_error(ctx.interp, nullptr, "\nFAILURE EXECUTING DOS COMMAND (%s)\a\n",
                          platform::describe(end).c_str());
    return CommandResult::kFailed;
}

enum ShellArg { kShellText, kShellArgs };

CommandResult cmd_shell(interp::CommandContext& ctx) {
    ShellState& state = ctx.states.get<UtilityState>().shell;
    mark_prompt(state);
    console::Console& con = ctx.console;
    const interp::ParsedArg* text = ctx.arg(kShellText);
    const RunProgram run_program = state.run_program ? state.run_program : platform::run_program;

    if (!interp::given(text)) {
        const char* shell = platform::get_env("SHELL");
        if (shell == nullptr || *shell == 0) shell = "/bin/sh";
        // Ended, since a shell's prompt starts where the cursor is.
        console::console_suspend(con, nullptr, "Type 'exit' to resume ZV\n");
        platform::ChildEnd end = run_program(shell, {shell});
        if (end.how == platform::ChildEnd::How::kNotStarted) return failed(ctx, end);
        console::console_resume(con, true);
        return CommandResult::kDone;
    }

    // The rest of the line is the shell's, blanks and semicolons included.
    console::console_suspend(con, nullptr, nullptr);
    platform::ChildEnd end = run_program("/bin/sh", {"sh", "-c", ctx.rest_of_line});
    if (!end.succeeded()) return failed(ctx, end);
    console::console_resume(con, true);
    return CommandResult::kLineConsumed;
}

}  // namespace

// The shell gets the rest of the line as typed: its first word is read
// as a word, quotes and all, only to tell a command from ! alone.
constexpr interp::CommandDescriptor kShellCommand{'!', false, cmd_shell, "k",
                                                  "!<command>      run a shell command; ! alone starts a shell"};
static_assert(interp::spec_positions(kShellCommand.spec) == kShellArgs);

}  // namespace zv::util
