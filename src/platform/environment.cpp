#include "platform/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zv::platform {

const char* get_env(const char* name) { return std::getenv(name); }

std::string home_directory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != 0) return home;
    // As the shell does for "~" when HOME is not set; an empty HOME names
    // no directory either.
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

void set_env(const char* name, const char* value) { setenv(name, value, 1); }

}  // namespace zv::platform
