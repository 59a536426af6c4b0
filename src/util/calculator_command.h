// The = command: values shown as typed, in hexadecimal and in decimal.
#pragma once

#include "interp/command.h"

namespace zv::util {

extern const interp::CommandDescriptor kCalculatorCommand;

}  // namespace zv::util
