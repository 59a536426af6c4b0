// T: declares the current unit's EPROM type and opens it, or removes it.
#pragma once

#include "interp/command.h"

namespace zv::units {

// The command loop points the current unit at the new pair after it.
extern const interp::CommandDescriptor kTypeCommand;

}  // namespace zv::units
