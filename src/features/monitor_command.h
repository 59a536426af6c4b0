// M: watches the active features of every configured unit at once.
#pragma once

#include "interp/command.h"

namespace zv::features {

extern const interp::CommandDescriptor kMonitorCommand;

}  // namespace zv::features
