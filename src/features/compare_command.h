// C: sets the current unit's compare address and activates compare.
#pragma once

#include "interp/command.h"

namespace zv::features {

extern const interp::CommandDescriptor kCompareCommand;

}  // namespace zv::features
