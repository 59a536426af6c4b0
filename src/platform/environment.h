// Environment variables.
#pragma once

namespace zv::platform {

// The value of the variable, or nullptr when it is not set.
const char* get_env(const char* name);

}  // namespace zv::platform
