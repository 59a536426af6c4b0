// Hand-made records with correct checksums, for cases the tools never
// write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "load/load_buffer.h"
#include "load/record_reader.h"

namespace zv::load::testing {

// A reader of `Reader`'s format over the text of a whole file in memory.
template <typename Reader>
struct Reading {
    // The source reads from `text`, the copy this object holds, so a caller may pass a temporary
    // string. `text` is declared before `source` because members are built in declaration order
    // and the source takes its pointer and size.
    explicit Reading(const std::string& file)
        : text(file), source(reinterpret_cast<const uint8_t*>(text.data()), text.size()) {
        reset(buffer, source);
        reader.restart();
    }
    std::string text;
    MemorySource source;
    LoadBuffer buffer;
    Reader reader{buffer};
    Record record;

    bool next(bool accept_any = false) { return reader.next(record, accept_any); }
};

// ":LLAAAATT<data>CC".
inline std::string ihex(uint16_t address, uint8_t type, const std::vector<uint8_t>& data) {
    char piece[16];
    std::string text = ":";
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(piece, sizeof piece, "%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    text += piece;
    for (uint8_t b : data) {
        std::snprintf(piece, sizeof piece, "%02X", b);
        text += piece;
        sum += b;
    }
    // The byte that brings the whole record's sum to zero modulo 256: CC at 0030 sums to 01 + 30 +
    // CC = FD, so the checksum is 03. The outer mask turns 100 into 00 when the sum's low byte is
    // zero.
    std::snprintf(piece, sizeof piece, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return text + piece;
}

inline std::string ihex_data(uint16_t address, std::size_t count, uint8_t first = 0) {
    std::vector<uint8_t> data(count);
    // Values count up from `first` and wrap after FF.
    for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(first + i);
    return ihex(address, 0, data);
}

const std::string kIhexEnd = ":00000001FF";

// "S<type><count><address><data><checksum>", the address in the type's width.
inline std::string srec(int type, uint32_t address, const std::vector<uint8_t>& data) {
    // Types without a wider address, the unknown ones included, get two bytes; higher address
    // bytes are then dropped.
    const int address_bytes = (type == 2 || type == 8) ? 3 : (type == 3 || type == 7) ? 4 : 2;
    char piece[16];
    // The count covers address, data and checksum, so an S1 without data has count 03.
    const unsigned count = static_cast<unsigned>(address_bytes + data.size() + 1);
    unsigned sum = count;
    std::snprintf(piece, sizeof piece, "S%X%02X", type, count);
    std::string text = piece;
    for (int i = address_bytes - 1; i >= 0; --i) {
        const unsigned b = (address >> (8 * i)) & 0xFF;
        std::snprintf(piece, sizeof piece, "%02X", b);
        text += piece;
        sum += b;
    }
    for (uint8_t b : data) {
        std::snprintf(piece, sizeof piece, "%02X", b);
        text += piece;
        sum += b;
    }
    // Ones' complement here, unlike Intel HEX: a sum of 03 gives FC.
    std::snprintf(piece, sizeof piece, "%02X", ~sum & 0xFF);
    return text + piece;
}

}  // namespace zv::load::testing
