// What a verified write reports. The count of corrected bytes and the
// address of the byte that would not take are two fields, never one number
// that means either.
#pragma once

#include <cstdint>

namespace zv::driver {

// Bytes that did not take at the first write and took when written again.
// A type of its own, so that it cannot change places with another count
// printed beside it (the bytes a load placed).
struct CorrectedCount {
    uint32_t value = 0;

    CorrectedCount& operator+=(CorrectedCount more) {
        value += more.value;
        return *this;
    }
    bool operator==(const CorrectedCount&) const = default;
};

struct WriteResult {
    bool ok = true;
    CorrectedCount corrected;      // on success and failure alike
    uint16_t failing_address = 0;  // the unit address that would not take; only when !ok
};

}  // namespace zv::driver
