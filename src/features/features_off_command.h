// Z: switches the features of every unit off.
#pragma once

#include "interp/command.h"

namespace zv::features {

extern const interp::CommandDescriptor kFeaturesOffCommand;

}  // namespace zv::features
