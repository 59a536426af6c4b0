// D: memory as hex bytes and characters, one address-labelled line at a time.
#pragma once

#include "interp/command.h"

namespace zv::memcmd {

extern const interp::CommandDescriptor kDumpCommand;

}  // namespace zv::memcmd
