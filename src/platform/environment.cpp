#include "platform/environment.h"

#include <cstdlib>

namespace zv::platform {

const char* get_env(const char* name) { return std::getenv(name); }

}  // namespace zv::platform
