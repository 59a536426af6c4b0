#include "load/s_records.h"

namespace zv::load {

namespace {

struct SType {
    bool known;
    RecordKind kind;
    uint8_t address_bytes;
};

// By the type digit.
constexpr SType kTypes[16] = {
    {true, RecordKind::kSignOn, 2},    // S0
    {true, RecordKind::kData, 2},      // S1
    {true, RecordKind::kData, 3},      // S2
    {true, RecordKind::kData, 4},      // S3
    {false, RecordKind::kIgnored, 2},  // S4
    {false, RecordKind::kIgnored, 2},  // S5 record count
    {false, RecordKind::kIgnored, 2},  // S6 record count
    {true, RecordKind::kEnd, 4},       // S7
    {true, RecordKind::kEnd, 3},       // S8
    {true, RecordKind::kEnd, 2},       // S9
    {false, RecordKind::kIgnored, 2}, {false, RecordKind::kIgnored, 2}, {false, RecordKind::kIgnored, 2},
    {false, RecordKind::kIgnored, 2}, {false, RecordKind::kIgnored, 2}, {false, RecordKind::kIgnored, 2},
};

}  // namespace

bool SRecordReader::next(Record& r, bool accept_any_type) {
    if (!next_text()) return fail("UNEXPECTED EOF ON S FILE");
    if (peek() != 'S' && peek() != 's') return fail("FIRST CHAR OF RECORD NOT 'S'");
    skip();
    uint8_t type;
    if (!digit(type)) return fail("BAD HEX DIGIT ON RECORD TYPE BYTE");
    const SType& form = kTypes[type];
    reset_sum();
    uint8_t count;
    if (!byte(count)) return fail("BAD HEX DIGIT ON LENGTH");
    if (count < 3) return fail("BAD LENGTH VALUE");
    // Most significant byte first; the bytes above the low two must fit in
    // the count beside the checksum, checked as each is read.
    uint32_t address = 0;
    for (unsigned left = form.address_bytes; left > 0; --left) {
        uint8_t b;
        if (!byte(b)) return fail("BAD HEX DIGIT ON ADDRESS BYTES");
        if (left > 2 && count < left + 1) return fail("BAD LENGTH VALUE");
        address = address << 8 | b;
    }
    const unsigned data_count = count - 1u - form.address_bytes;
    for (unsigned i = 0; i < data_count; ++i)
        if (!byte(r.data[i])) return fail("INVALID HEX DIGIT ON DATA BYTE %02X", i);
    uint8_t checksum;
    if (!byte(checksum)) return fail("BAD HEX DIGIT ON CHECKSUM BYTE");
    // The checksum is the ones' complement of the sum before it.
    if (sum() != 0xFF) return fail("CHECKSUM MISMATCH");
    if (!at_text_end()) return fail("EXTRA DATA ON LINE");

    if (!form.known) {
        if (!accept_any_type) return fail("INVALID S RECORD TYPE: %02X", type);
        r.kind = RecordKind::kIgnored;
    } else if (form.kind == RecordKind::kSignOn && address != 0) {
        return fail("INVALID ADDR FIELD ON SIGNON RECORD");
    } else if (form.kind == RecordKind::kEnd && data_count != 0) {
        return fail("INVALID LENGTH FIELD ON EOF RECORD");
    } else {
        r.kind = form.kind;
    }
    r.address = address;
    r.count = static_cast<uint8_t>(data_count);
    return true;
}

}  // namespace zv::load
