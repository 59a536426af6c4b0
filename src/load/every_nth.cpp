#include "load/every_nth.h"

#include <cstring>

namespace zv::load {

Selection every_nth(uint8_t* destination, const uint8_t* source, uint32_t k, uint32_t n) {
    if (n <= 1) {
        if (destination != source) std::memmove(destination, source, k);
        return {k, 0};
    }
    uint32_t selected = 0;
    // Forward copying in place is safe: the write position never passes
    // the read position.
    for (uint32_t i = 0; i < k; i += n) {
        destination[selected++] = source[i];
        if (k - i <= n) break;  // i + n would reach k, or wrap
    }
    return {selected, static_cast<uint32_t>(static_cast<uint64_t>(selected) * n - k)};
}

}  // namespace zv::load
