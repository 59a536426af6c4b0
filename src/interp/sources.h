// Where command lines come from: the ZARVO text, the command-line text,
// command files (innermost first), then the keyboard.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "interp/command.h"

namespace zv::interp {

constexpr std::size_t kLineBufferSize = 1999;  // 1998 characters and the zero
constexpr std::size_t kPendingEchoSize = 500;

// Hands over the two one-shot start-up texts.
void set_startup_texts(const char* zarvo_text, std::vector<std::string> arguments);

// Fills `line` (kLineBufferSize bytes) with the next line. Returns false
// when input has ended and no line is left: the program then quits as
// after QN.
bool next_line(char* line, const char* prompt);

void close_all_command_files();

// Printed unless the innermost command file is quiet.
void info_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The origin of the line being executed; printed and emptied by the error
// report.
std::string& pending_echo();

// Back to the state at start-up (tests).
void reset_sources();

CommandResult cmd_command_file(units::UnitRecord*, units::OpenUnit*, units::ConfigHeader&, uint16_t,
                               units::UnitTable&, units::OpenUnitTable&, const char*);
CommandResult cmd_quit(units::UnitRecord*, units::OpenUnit*, units::ConfigHeader&, uint16_t,
                       units::UnitTable&, units::OpenUnitTable&, const char*);

}  // namespace zv::interp
