// R: pulses the target's reset line, or sets the level it rests at.
#pragma once

#include "interp/command.h"

namespace zv::features {

extern const interp::CommandDescriptor kResetCommand;

}  // namespace zv::features
