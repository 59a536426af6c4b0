// @: runs a command file, its lines read before the keyboard's; its mode
// says whether the file's commands tell what they do and show its lines.
#pragma once

#include "interp/command.h"

namespace zv::util {

extern const interp::CommandDescriptor kCommandFileCommand;

}  // namespace zv::util
