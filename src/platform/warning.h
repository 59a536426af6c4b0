// Warnings about the program's surroundings that come up while it runs (a
// trace file that fills up, a lock file that is no lock file): they go to
// standard error, beside what the commands show.
#pragma once

#include <string>

namespace zv::platform {

// Writes "zv: <text>" as a line of its own to standard error.
void warn(const std::string& text);

}  // namespace zv::platform
