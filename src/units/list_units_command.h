// The ? command: every configured unit, one line each; ????? adds what the
// driver reported for each unit and the program's memory figures.
#pragma once

#include "interp/command.h"

namespace zv::units {

extern const interp::CommandDescriptor kListUnitsCommand;

}  // namespace zv::units
