// ZARVO.CFG files built by hand from the file layout: the header at 0, eight
// 90-byte unit records from offset 10, the end mark 33h 44h at 730, then the
// key section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv::transcript {

// Turns plain field values into the bytes of a configuration file, so a test states just the
// fields it cares about and leaves the rest zero. cfg_file joins the fixed 732-byte block from
// cfg_block with the key section from cfg_keys. Multi-byte numbers in the block go through le, low
// byte first.
struct CfgRecord {
    uint16_t port = 0;
    uint8_t unit = 0;
    uint32_t size = 0;
    uint32_t load_start = 0;
    uint32_t load_length = 0;
    uint16_t load_target = 0;
    uint16_t load_width = 0;
    uint16_t dump_address = 0;
    uint16_t compare = 0;
    uint8_t feature = 0;
    uint8_t reset = 0;
    std::string file = "";
};

struct CfgKey {
    uint16_t code;
    std::string definition;
};

// Overwrites bytes in place, so s must already reach at + bytes; le(s, 6, 0x378, 2) puts 78h at 6
// and 03h at 7.
inline void le(std::string& s, std::size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string cfg_block(uint16_t port, uint8_t unit, const std::vector<CfgRecord>& records,
                             uint32_t dump_length = 0x80, uint16_t dump_width = 0x10) {
    std::string s(732, '\0');
    le(s, 0, dump_length, 4);
    le(s, 4, dump_width, 2);
    le(s, 6, port, 2);
    s[8] = static_cast<char>(unit);
    // Records past the eighth are dropped and unused slots stay zero; record 1 starts at 10 + 90 =
    // 100.
    for (std::size_t i = 0; i < records.size() && i < 8; ++i) {
        const CfgRecord& r = records[i];
        std::size_t at = 10 + 90 * i;
        le(s, at + 0, r.load_start, 4);
        le(s, at + 4, r.load_length, 4);
        le(s, at + 8, r.size, 4);
        le(s, at + 12, r.port, 2);
        le(s, at + 14, r.load_target, 2);
        le(s, at + 16, r.load_width, 2);
        le(s, at + 18, r.dump_address, 2);
        le(s, at + 20, r.compare, 2);
        s[at + 22] = static_cast<char>(r.feature);
        s[at + 23] = static_cast<char>(r.unit);
        s[at + 24] = static_cast<char>(r.reset);
        // Swaps equally many bytes, so later offsets hold; up to 64 characters leave a zero before
        // the next record.
        s.replace(at + 25, r.file.size(), r.file);
    }
    s[730] = 0x33;
    s[731] = 0x44;
    return s;
}

inline std::string cfg_keys(const std::vector<CfgKey>& keys) {
    std::string s;
    for (const CfgKey& k : keys) {
        s += static_cast<char>(k.code & 0xFF);
        s += static_cast<char>(k.code >> 8);
        s += k.definition;
        s += '\0';
    }
    // A zero code closes the section, also when there are no keys.
    s += std::string(2, '\0');
    return s;
}

inline std::string cfg_file(uint16_t port, uint8_t unit, const std::vector<CfgRecord>& records,
                            const std::vector<CfgKey>& keys = {}) {
    return cfg_block(port, unit, records) + cfg_keys(keys);
}

}  // namespace zv::transcript
