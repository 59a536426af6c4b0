// Memory figures for the diagnostic listing.
#pragma once

#include <cstdint>

namespace zv::platform {

struct MemoryFigures {
    uint64_t code_bytes = 0;      // the program's code
    uint64_t heap_bytes = 0;      // heap in use
    uint64_t stack_limit = 0;     // the stack size limit, 0 when unlimited
    uint64_t available_bytes = 0; // what the system has available
};

MemoryFigures memory_figures();

}  // namespace zv::platform
