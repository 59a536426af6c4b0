// E: look at and change single bytes, typed one by one or given as a list.
#pragma once

#include "interp/command.h"

namespace zv::memcmd {

extern const interp::CommandDescriptor kEditCommand;

}  // namespace zv::memcmd
