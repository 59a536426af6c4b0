#pragma once

#include "interp/command.h"

namespace zv::app {

struct Session;

// Reads and runs command lines until Q; returns its quit code.
interp::CommandResult command_loop(Session& session);

}  // namespace zv::app
