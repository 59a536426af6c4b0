// L: loads a binary, Intel hex or S-record file into the emulated memory.
#pragma once

#include "interp/command.h"

namespace zv::load {

extern const interp::CommandDescriptor kLoadCommand;

}  // namespace zv::load
