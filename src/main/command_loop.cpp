#include "main/command_loop.h"

#include <cctype>
#include <cstdio>

#include "console/console.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/sources.h"
#include "main/command_table.h"
#include "units/config.h"

namespace zv::app {

using namespace zv::interp;

namespace {
// The line, with a zero byte in front so an error marker at its first word
// finds the start of the text.
char line_storage[1 + kLineBufferSize];
}  // namespace

CommandResult command_loop() {
    char* line = line_storage + 1;
    uint16_t command_number = 0;
    units::Config& cfg = units::config();
    for (;;) {
        char prompt[16];
        std::snprintf(prompt, sizeof prompt, "P%XU%X>", cfg.header.port, cfg.header.unit);
        if (!next_line(line, prompt)) {
            // No more input: leave as QN would, on a fresh line.
            console::console_new_line();
            return kQuitNoSave;
        }
        const char* p = line;
        for (;;) {
            while (is_whitespace(*p)) ++p;
            if (*p == 0 || *p == ';') break;
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
            const Command* command = find_command(letter);
            if (!command) {
                command_error("UNRECOGNIZED COMMAND CHARACTER\a\n", p);
                close_all_command_files();
                break;
            }
            if (command->needs_type && !cfg.current_record) {
                command_error("CURRENT EMULATOR TYPE NOT DEFINED\a\n", p);
                close_all_command_files();
                break;
            }
            const char* end = parse_arguments(p + 1, command->spec);
            if (!end) {
                close_all_command_files();
                break;
            }
            CommandResult result = command->handler(cfg.current_record, cfg.current_state, cfg.header,
                                                    command_number++, cfg.units, cfg.states, p + 1);
            if (result == kDone) {
                p = end;
                continue;
            }
            if (result == kFailed) close_all_command_files();
            if (result == kLineConsumed || result == kFailed) break;
            return result;
        }
    }
}

}  // namespace zv::app
