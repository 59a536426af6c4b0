#include "load/record_text.h"

#include <array>
#include <cstring>

namespace zv::load {

namespace {

constexpr std::array<bool, 256> kSeparators = [] {
    std::array<bool, 256> t{};
    for (uint8_t c : {0x00, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x7F}) t[c] = true;
    return t;
}();

}  // namespace

bool is_separator(uint8_t c) { return kSeparators[c]; }

std::size_t byte_order_mark_length(const uint8_t* bytes, std::size_t n) {
    constexpr uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    return n >= sizeof kByteOrderMark && std::memcmp(bytes, kByteOrderMark, sizeof kByteOrderMark) == 0
               ? sizeof kByteOrderMark
               : 0;
}

bool next_record_text(LoadBuffer& b, RecordText& out) {
    for (;;) {
        while (b.pos < b.end && kSeparators[b.bytes[b.pos]]) ++b.pos;
        if (b.pos < b.end) break;
        if (refill(b) == 0) return false;
    }
    if (b.bytes[b.pos] == kCtrlZ) return false;
    std::size_t scan = b.pos;
    for (;;) {
        while (scan < b.end && !kSeparators[b.bytes[scan]]) ++scan;
        if (scan < b.end) break;
        // The text runs to the end of the data: move it to the front and
        // read on. A buffer full of one text has no room left, and the
        // refill brings nothing: the text is returned at that length.
        const std::size_t length = scan - b.pos;
        const std::size_t added = refill(b);
        scan = length;
        if (added == 0) break;
    }
    out.text = b.bytes + b.pos;
    out.length = scan - b.pos;
    b.pos = scan;
    return true;
}

}  // namespace zv::load
