// F: fills a stretch of memory with one value.
#pragma once

#include "interp/command.h"

namespace zv::memcmd {

extern const interp::CommandDescriptor kFillCommand;

}  // namespace zv::memcmd
