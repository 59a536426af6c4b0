// The K command: lists the function keys or gives one a definition.
#pragma once

#include "interp/command.h"

namespace zv::console {
struct Console;
}

namespace zv::util {

void list_function_keys(console::Console& con);

extern const interp::CommandDescriptor kFunctionKeysCommand;

}  // namespace zv::util
