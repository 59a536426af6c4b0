// What a verified write reports. The count of corrected bytes and the
// address of the byte that would not take are two fields, never one number
// that means either.
#pragma once

#include <cstdint>
#include <functional>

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
    // The write's poll stopped it part way: some copies of the device, or
    // some bytes of one, were not written or not read back. Not a failure.
    bool stopped = false;
};

// Asked by a verified write between its passes (one for each copy of the
// device in the 64 KB the unit decodes) and every kWritePollStride bytes of
// a pass's write and read-back: a pass of a 2764 takes half a second on a
// slow port. `done` of `total` steps are behind the write, a step being one
// byte written or read back. True stops the write where it is. Asking sends
// nothing to the unit: the registers see the same sequence either way.
using WritePoll = std::function<bool(uint32_t done, uint32_t total)>;
constexpr uint16_t kWritePollStride = 1024;

}  // namespace zv::driver
