// Q: ends the run; QY saves the settings, QN does not, Q alone asks.
#pragma once

#include "interp/command.h"

namespace zv::util {

extern const interp::CommandDescriptor kQuitCommand;

}  // namespace zv::util
