#include "load/intel_hex.h"

#include <cstring>

namespace zv::load {

namespace {

struct IntelType {
    uint8_t type;
    RecordKind kind;
    const char* name;   // in the length-or-address message; null: no fixed form
    uint8_t length;     // the length the type requires
    bool zero_address;  // the type requires address 0000
};

constexpr IntelType kTypes[] = {
    {0x00, RecordKind::kData, nullptr, 0, false},     {0x01, RecordKind::kEnd, "EOF", 0, false},
    {0x02, RecordKind::kSegmentBase, "EAR", 2, true}, {0x03, RecordKind::kStartAddress, "SAR", 4, true},
    {0x04, RecordKind::kLinearBase, "ELAR", 2, true}, {0x05, RecordKind::kIgnored, "SLAR", 4, true},
};

}  // namespace

void IntelHexReader::restart() {
    RecordReader::restart();
    split_count_ = 0;
    linear_ = false;
}

bool IntelHexReader::next(Record& r, bool accept_any_type) {
    if (split_count_ != 0) {
        std::memcpy(r.data, split_, split_count_);
        r.count = static_cast<uint8_t>(split_count_);
        r.address = 0;
        r.kind = RecordKind::kData;
        split_count_ = 0;
        return true;
    }
    if (!next_text()) return fail("UNEXPECTED EOF ON Hex FILE");
    if (peek() != ':') return fail("MISSING STARTING COLON");
    skip();
    reset_sum();
    uint8_t length, high, low, type, checksum;
    if (!byte(length)) return fail("BAD HEX DIGIT ON LENGTH");
    if (!byte(high)) return fail("BAD HEX DIGIT ON HIGH ADDRESS BYTE");
    if (!byte(low)) return fail("BAD HEX DIGIT ON LOW ADDRESS BYTE");
    if (!byte(type)) return fail("BAD HEX DIGIT ON RECORD TYPE BYTE");
    for (unsigned i = 0; i < length; ++i)
        if (!byte(r.data[i])) return fail("INVALID HEX DIGIT ON DATA BYTE %02X", i);
    if (!byte(checksum)) return fail("BAD HEX DIGIT ON CHECKSUM BYTE");
    if (sum() != 0) return fail("CHECKSUM MISMATCH");
    if (!at_text_end()) return fail("EXTRA DATA ON LINE");

    const uint16_t address = static_cast<uint16_t>(high << 8 | low);
    const IntelType* known = nullptr;
    for (const IntelType& t : kTypes)
        if (t.type == type) known = &t;
    if (known == nullptr) {
        if (!accept_any_type) return fail("INVALID HEX RECORD TYPE: %02X", type);
        r.kind = RecordKind::kIgnored;
    } else {
        if (known->name != nullptr && (length != known->length || (known->zero_address && address != 0)))
            return fail("INVALID LENGTH OR ADDR FIELD ON %s RECORD", known->name);
        r.kind = known->kind;
    }
    r.address = address;
    r.count = length;
    if (r.kind == RecordKind::kLinearBase) linear_ = true;
    if (r.kind == RecordKind::kSegmentBase) linear_ = false;
    // Under a segment base (or none) offsets wrap at the end of the 64 KB
    // segment: what lies past FFFF goes to the front of the same segment,
    // in the next call. Under a linear base the address runs on into the
    // next 64 KB, as the tools that write linear records mean it.
    if (r.kind == RecordKind::kData && !linear_ && address + length > 0x10000u) {
        const unsigned first = 0x10000u - address;
        split_count_ = static_cast<uint16_t>(length - first);
        std::memcpy(split_, r.data + first, split_count_);
        r.count = static_cast<uint8_t>(first);
    }
    return true;
}

}  // namespace zv::load
