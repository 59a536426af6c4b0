// B and BR: reload the units as their load files are rebuilt; BR holds the
// target in reset over the writes.
#pragma once

#include "interp/command.h"

namespace zv::load {

extern const interp::CommandDescriptor kBuildCommand;

}  // namespace zv::load
