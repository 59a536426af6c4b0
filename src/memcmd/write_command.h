// W: a stretch of memory into a file, byte for byte.
#pragma once

#include "interp/command.h"

namespace zv::memcmd {

extern const interp::CommandDescriptor kWriteCommand;

}  // namespace zv::memcmd
