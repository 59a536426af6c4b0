#include "main/command_loop.h"

#include <cctype>
#include <cstdio>

#include "console/console.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/sources.h"
#include "main/command_table.h"
#include "main/session.h"

namespace zv::app {

using namespace zv::interp;

namespace {

// A command refused or failed: the caller drops the rest of the line, every
// command file is closed, and the run remembers it for its exit status.
void command_failed(Session& session) {
    close_all_command_files(session.interp);
    session.any_command_failed = true;
}

// Standard output can no longer be written: no further command runs.
bool output_lost(Session& session) { return session.console.terminal.output_error() != 0; }

}  // namespace

CommandResult command_loop(Session& session) {
    units::Config& cfg = session.config;
    Interpreter& in = session.interp;
    char* line = in.line;
    for (;;) {
        char prompt[16];
        std::snprintf(prompt, sizeof prompt, "P%XU%X>", cfg.header.port, cfg.header.unit);
        const LineResult got = next_line(in, line, prompt);
        if (got == LineResult::kEnded || output_lost(session)) {
            // No more input: leave as QN would, on a fresh line.
            console::console_new_line(session.console);
            return CommandResult::kQuitNoSave;
        }
        if (got == LineResult::kRefused) {
            command_failed(session);
            continue;
        }
        const char* p = line;
        for (;;) {
            while (is_whitespace(*p)) ++p;
            if (*p == 0 || *p == ';') break;
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
            const interp::CommandDescriptor* command = find_command(letter);
            if (!command) {
                command_error(in, Marker{line, p}, "UNRECOGNIZED COMMAND CHARACTER\a\n");
                command_failed(session);
                break;
            }
            // The command before may have changed the current pair (P, U)
            // or its record (T).
            units::select_current_unit(cfg);
            if (command->needs_type && !cfg.current) {
                command_error(in, Marker{line, p}, "CURRENT EMULATOR TYPE NOT DEFINED\a\n");
                command_failed(session);
                break;
            }
            const char* end = parse_arguments(in, line, p + 1, command->spec);
            if (!end) {
                command_failed(session);
                break;
            }
            CommandContext ctx = make_context(session, p + 1);
            CommandResult result = command->handler(ctx);
            // The run ends with its output; what the command could not
            // finish for it is not held against it.
            if (output_lost(session)) return CommandResult::kQuitNoSave;
            if (result == CommandResult::kDone) {
                p = end;
                continue;
            }
            if (result == CommandResult::kFailed) command_failed(session);
            if (result == CommandResult::kLineConsumed || result == CommandResult::kFailed) break;
            return result;
        }
    }
}

}  // namespace zv::app
