// H, the help viewer: topics of the help file ZARVO.HLP, page by page.
#pragma once

#include "interp/command.h"
#include "session_commands/utility_state.h"

namespace zv::session_commands {

// Start-up hands over the path the program was started by (argv[0]): the
// help file is looked for beside it first.
void remember_program_path(HelpState& help, const char* path);

extern const interp::CommandDescriptor kHelpCommand;

}  // namespace zv::session_commands
