/*
 * Gathers the figures in one call from linker symbols, the allocator, the resource limit and
 * /proc/meminfo; a limit or file that cannot be read leaves its figure 0.
 */
#include "platform/memory.h"

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>

// Symbols the linker places: only their addresses count, not the chars there.
extern "C" char __executable_start;
extern "C" char etext;

namespace zv::platform {

MemoryFigures memory_figures() {
    MemoryFigures m;
    m.code_bytes = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&etext) -
                                         reinterpret_cast<uintptr_t>(&__executable_start));
    struct mallinfo2 heap = mallinfo2();
    m.heap_bytes = heap.uordblks;
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) m.stack_limit = stack.rlim_cur;
    if (FILE* f = std::fopen("/proc/meminfo", "re")) {
        char line[128];
        unsigned long kb = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %lu kB", &kb) == 1) break;
        std::fclose(f);
        // Without a matching line kb is still 0; 2048 kB gives 2097152 bytes.
        m.available_bytes = static_cast<uint64_t>(kb) * 1024;
    }
    return m;
}

}  // namespace zv::platform
