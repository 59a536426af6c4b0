// A, C, Z, R and M: the compare, trigger and snap features, the reset line
// and the feature monitor.
#pragma once

#include "interp/command.h"

namespace zv::features {

extern const interp::CommandDescriptor kActivateCommand;
extern const interp::CommandDescriptor kCompareCommand;
extern const interp::CommandDescriptor kFeaturesOffCommand;
extern const interp::CommandDescriptor kResetCommand;
extern const interp::CommandDescriptor kMonitorCommand;

}  // namespace zv::features
