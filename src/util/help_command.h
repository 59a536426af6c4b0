// H, the help viewer: topics of the help file ZARVO.HLP, page by page.
#pragma once

#include "interp/command.h"
#include "util/utility_state.h"

namespace zv::util {

// Start-up hands over the path the program was started by (argv[0]): the
// help file is looked for beside it first.
void remember_program_path(HelpState& help, const char* path);

extern const interp::CommandDescriptor kHelpCommand;

}  // namespace zv::util
