// The K command: lists the function keys or gives one a definition.
#pragma once

#include "interp/command.h"

namespace zv::console {
struct Console;
}

namespace zv::util {

// The longest definition the configuration file can hold and read back.
constexpr std::size_t kMaxDefinition = 99;

void list_function_keys(console::Console& con);

interp::CommandResult cmd_function_keys(interp::CommandContext& ctx);

}  // namespace zv::util
