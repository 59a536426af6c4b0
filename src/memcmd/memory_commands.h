// E, D, F, S and W: edit, dump, fill, checksum and write the emulated memory.
#pragma once

#include "interp/command.h"

namespace zv::memcmd {

interp::CommandResult cmd_edit(interp::CommandContext& ctx);
interp::CommandResult cmd_dump(interp::CommandContext& ctx);
interp::CommandResult cmd_fill(interp::CommandContext& ctx);
interp::CommandResult cmd_checksum(interp::CommandContext& ctx);
interp::CommandResult cmd_write(interp::CommandContext& ctx);

}  // namespace zv::memcmd
