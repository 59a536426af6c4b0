// E, D, F, S and W: edit, dump, fill, checksum and write the emulated memory.
#pragma once

#include "interp/command.h"

namespace zv::memcmd {

extern const interp::CommandDescriptor kEditCommand;
extern const interp::CommandDescriptor kDumpCommand;
extern const interp::CommandDescriptor kFillCommand;
extern const interp::CommandDescriptor kChecksumCommand;
extern const interp::CommandDescriptor kWriteCommand;

}  // namespace zv::memcmd
