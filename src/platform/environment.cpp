#include "platform/environment.h"

#include <cstdlib>

namespace zv::platform {

const char* get_env(const char* name) { return std::getenv(name); }

void set_env(const char* name, const char* value) { setenv(name, value, 1); }

}  // namespace zv::platform
