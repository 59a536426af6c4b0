// V: compares a unit with the bytes a load file would place in it.
#pragma once

#include "interp/command.h"

namespace zv::load {

extern const interp::CommandDescriptor kVerifyCommand;

}  // namespace zv::load
