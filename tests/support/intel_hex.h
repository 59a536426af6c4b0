// Intel hex files for tests that need one made from bytes.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

namespace zv::test_support {

// Intel hex records of `bytes` from address `base` on, 16 a record, with CR
// LF line ends, and the end record.
inline std::string intel_hex(const std::string& bytes, unsigned base = 0) {
    std::string out;
    char piece[16];
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
        const unsigned address = base + static_cast<unsigned>(at);
        unsigned sum = static_cast<unsigned>(n) + (address >> 8 & 0xFF) + (address & 0xFF);
        std::snprintf(piece, sizeof piece, ":%02zX%04X00", n, address & 0xFFFF);
        out += piece;
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned b = static_cast<unsigned char>(bytes[at + k]);
            std::snprintf(piece, sizeof piece, "%02X", b);
            out += piece;
            sum += b;
        }
        std::snprintf(piece, sizeof piece, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += piece;
    }
    return out + ":00000001FF\r\n";
}

}  // namespace zv::test_support
