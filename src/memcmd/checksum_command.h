// S: the plain 16-bit sum of a stretch of memory.
#pragma once

#include "interp/command.h"

namespace zv::memcmd {

extern const interp::CommandDescriptor kChecksumCommand;

}  // namespace zv::memcmd
