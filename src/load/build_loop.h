// B's watch loop: keeps the units in step with their load files while the
// firmware is rebuilt. Each file named by a unit's load defaults is
// watched; once a new build of it has settled, every unit that loads it is
// loaded again as a bare L on it would load it. With `reset` (BR) the
// target of each unit reloaded is held in reset over the writes.
#pragma once

#include "interp/command.h"

namespace zv::load {

// Runs until Escape (done) or Ctrl-C, or fails when no file can be watched.
interp::CommandResult watch_and_reload(interp::CommandContext& ctx, bool reset);

}  // namespace zv::load
