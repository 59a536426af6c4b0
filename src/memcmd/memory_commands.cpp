/*
 * Answers the edit, dump, fill, checksum and write commands alike with interp::not_available,
 * handing its result straight back; the handlers read no argument and touch no memory themselves.
 */
#include "memcmd/memory_commands.h"

namespace zv::memcmd {

interp::CommandResult cmd_edit(interp::CommandContext& ctx) { return interp::not_available(ctx); }
interp::CommandResult cmd_dump(interp::CommandContext& ctx) { return interp::not_available(ctx); }
interp::CommandResult cmd_fill(interp::CommandContext& ctx) { return interp::not_available(ctx); }
interp::CommandResult cmd_checksum(interp::CommandContext& ctx) { return interp::not_available(ctx); }
interp::CommandResult cmd_write(interp::CommandContext& ctx) { return interp::not_available(ctx); }

}  // namespace zv::memcmd
