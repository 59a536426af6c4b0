// P: selects the current port.
#pragma once

#include "interp/command.h"

namespace zv::units {

// The command loop points the current unit at the new pair after it.
extern const interp::CommandDescriptor kPortCommand;

}  // namespace zv::units
