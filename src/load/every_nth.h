// The every-n-th byte selection that lets one EPROM of a 16- or 32-bit
// wide target be loaded from the file of the whole program.
#pragma once

#include <cstdint>

namespace zv::load {

struct Selection {
    uint32_t count;  // bytes selected: k / n rounded up
    uint32_t phase;  // bytes at the front of the next piece that belong to the gap
};

// Copies bytes 0, n, 2n, ... below k of `source` to `destination` in order;
// the destination may be the source itself. n is at least 1.
Selection every_nth(uint8_t* destination, const uint8_t* source, uint32_t k, uint32_t n);

}  // namespace zv::load
