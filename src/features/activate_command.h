// A: activates one feature of the current unit (compare, trigger or snap);
// A alone switches it off.
#pragma once

#include "interp/command.h"

namespace zv::features {

extern const interp::CommandDescriptor kActivateCommand;

}  // namespace zv::features
