// U: selects the current unit on the current port.
#pragma once

#include "interp/command.h"

namespace zv::units {

// The command loop points the current unit at the new pair after it.
extern const interp::CommandDescriptor kUnitCommand;

}  // namespace zv::units
