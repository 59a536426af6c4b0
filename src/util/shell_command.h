// !, the command shell: a command line run through /bin/sh, or the user's
// shell to work in, with the terminal handed over and taken back.
#pragma once

#include "interp/command.h"

namespace zv::util {

extern const interp::CommandDescriptor kShellCommand;

}  // namespace zv::util
