// What the fuzz targets compare the load layer with: a plain tokenizer for
// record texts, the canonical text of a record, and a byte-by-byte model
// of where a load puts what.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "load/load_buffer.h"
#include "load/record_reader.h"

namespace zv::fuzz {

using Bytes = std::vector<uint8_t>;

[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds) broken(what);
}

inline bool separator(uint8_t c) {
    return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20 || c == 0x7F;
}

// The texts of a file: runs of non-separators, up to a Ctrl-Z where a text
// would start, each longer run in buffer-sized pieces.
inline std::vector<std::string> reference_texts(const uint8_t* data, std::size_t size) {
    std::vector<std::string> texts;
    std::size_t i = 0;
    while (i < size) {
        if (separator(data[i])) {
            ++i;
            continue;
        }
        if (data[i] == 0x1A) break;
        std::size_t j = i;
        while (j < size && !separator(data[j]) && j - i < load::kLoadBufferSize) ++j;
        texts.emplace_back(reinterpret_cast<const char*>(data + i), j - i);
        i = j;
    }
    return texts;
}

inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

inline std::string hex_bytes(const uint8_t* bytes, std::size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// ":LLAAAATT<data>CC" in upper case.
inline std::string intel_text(uint16_t address, uint8_t type, const Bytes& data) {
    Bytes all{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
              type};
    all.insert(all.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : all) sum += b;
    all.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
    return ":" + hex_bytes(all.data(), all.size());
}

// "S<t><count><address><data><checksum>" in upper case.
inline std::string s_text(unsigned type, uint32_t address, const Bytes& data) {
    const unsigned address_bytes = (type == 2 || type == 8) ? 3 : (type == 3 || type == 7) ? 4 : 2;
    Bytes all{static_cast<uint8_t>(address_bytes + data.size() + 1)};
    for (unsigned i = address_bytes; i > 0; --i) all.push_back(static_cast<uint8_t>(address >> (8 * (i - 1))));
    all.insert(all.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : all) sum += b;
    all.push_back(static_cast<uint8_t>(~sum));
    return std::string("S") + "0123456789ABCDEF"[type] + hex_bytes(all.data(), all.size());
}

// One record as the reader delivered it, with the number it was read under.
struct Delivered {
    load::Record record;
    uint32_t number;
};

struct Reading {
    std::vector<Delivered> records;
    bool ended = false;  // an end record stopped the reading
    std::string failure;
    uint32_t failure_number = 0;
};

// Reads a whole file with `Reader` the way the load loop does, the source
// handing out at most `piece` bytes a read.
template <typename Reader>
Reading read_all(const uint8_t* data, std::size_t size, std::size_t piece) {
    load::MemorySource source(data, size, piece);
    load::LoadBuffer buffer;
    load::reset(buffer, source);
    Reader reader(buffer);
    reader.restart();
    Reading out;
    // Each text yields at most two records; more means the reader loops.
    const std::size_t limit = 2 * size + 2;
    for (std::size_t n = 0; n < limit; ++n) {
        Delivered d;
        if (!reader.next(d.record, false)) {
            out.failure = reader.failure();
            out.failure_number = reader.record_number();
            return out;
        }
        d.number = reader.record_number();
        out.records.push_back(d);
        if (d.record.kind == load::RecordKind::kEnd) {
            out.ended = true;
            return out;
        }
    }
    broken("the reader delivers more records than the file holds");
}

inline bool same(const Reading& a, const Reading& b) {
    if (a.ended != b.ended || a.failure != b.failure || a.failure_number != b.failure_number ||
        a.records.size() != b.records.size())
        return false;
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        const load::Record& x = a.records[i].record;
        const load::Record& y = b.records[i].record;
        if (a.records[i].number != b.records[i].number || x.kind != y.kind || x.address != y.address ||
            x.count != y.count || std::string(x.data, x.data + x.count) != std::string(y.data, y.data + y.count))
            return false;
    }
    return true;
}

inline bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace zv::fuzz
