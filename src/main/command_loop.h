#pragma once

#include "interp/command.h"

namespace zv::app {

// Reads and runs command lines until Q; returns its quit code.
interp::CommandResult command_loop();

}  // namespace zv::app
