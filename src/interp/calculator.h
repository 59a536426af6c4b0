// The = command: values shown as typed, in hexadecimal and in decimal.
#pragma once

#include "interp/command.h"

namespace zv::interp {

extern const CommandDescriptor kCalculatorCommand;

}  // namespace zv::interp
