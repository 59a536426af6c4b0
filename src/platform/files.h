// Plain file-descriptor helpers shared by the terminal and the file writers.
#pragma once

#include <cstddef>

namespace zv::platform {

// Writes all n bytes, going on after interruptions and waiting out a full
// non-blocking descriptor. False on any other failure.
bool write_all(int fd, const void* bytes, std::size_t n);

}  // namespace zv::platform
