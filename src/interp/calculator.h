// The = command: values shown as typed, in hexadecimal and in decimal.
#pragma once

#include "interp/command.h"

namespace zv::interp {

CommandResult cmd_calculator(units::UnitRecord*, units::OpenUnit*, units::ConfigHeader&, uint16_t,
                             units::UnitTable&, units::OpenUnitTable&, const char*);

}  // namespace zv::interp
