// The Intel hex reader and the load loop on arbitrary files. Besides never
// crashing: every record read is the canonical form of its text (so
// nothing is decoded wrong), a split record's pieces make up the whole,
// failures are the reader's texts on the right line, reading in other
// pieces changes nothing, and the load places what the window selects.
#include <cstddef>
#include <cstdint>
#include <string>

#include "load/intel_hex.h"
#include "load_check.h"
#include "record_model.h"

namespace {

using namespace zv::fuzz;
using zv::load::RecordKind;

// Gives the type byte that check_records needs to write a record back as text. kIgnored maps to 5
// alone, so a record of another type delivered as ignored would fail the text comparison there.
uint8_t type_of(RecordKind kind) {
    switch (kind) {
        case RecordKind::kData: return 0;
        case RecordKind::kEnd: return 1;
        case RecordKind::kSegmentBase: return 2;
        case RecordKind::kStartAddress: return 3;
        case RecordKind::kLinearBase: return 4;
        case RecordKind::kIgnored: return 5;
        // broken must not return here, because nothing after the switch supplies a value.
        default: broken("a kind the Intel hex reader never delivers");
    }
}

bool known_failure(const std::string& f) {
    static const char* const kTexts[] = {"UNEXPECTED EOF ON Hex FILE",
                                         "MISSING STARTING COLON",
                                         "BAD HEX DIGIT ON LENGTH",
                                         "BAD HEX DIGIT ON HIGH ADDRESS BYTE",
                                         "BAD HEX DIGIT ON LOW ADDRESS BYTE",
                                         "BAD HEX DIGIT ON RECORD TYPE BYTE",
                                         "BAD HEX DIGIT ON CHECKSUM BYTE",
                                         "CHECKSUM MISMATCH",
                                         "EXTRA DATA ON LINE",
                                         "INVALID LENGTH OR ADDR FIELD ON EOF RECORD",
                                         "INVALID LENGTH OR ADDR FIELD ON EAR RECORD",
                                         "INVALID LENGTH OR ADDR FIELD ON SAR RECORD",
                                         "INVALID LENGTH OR ADDR FIELD ON ELAR RECORD",
                                         "INVALID LENGTH OR ADDR FIELD ON SLAR RECORD"};
    for (const char* t : kTexts)
        if (f == t) return true;
    // These two texts end in a part that varies, so only the prefix and a tail of exactly two
    // characters are checked: the second prefix has 25 characters, so the whole must have 27.
    for (const char* prefix : {"INVALID HEX DIGIT ON DATA BYTE ", "INVALID HEX RECORD TYPE: "})
        if (starts_with(f, prefix) && f.size() == std::string(prefix).size() + 2) return true;
    return false;
}

// Walks the records in order, joining split pieces and tracking which kind of base is in force,
// then checks how the reading stopped. Until a base record comes, data follows the segment rules.
void check_records(const Reading& reading, const std::vector<std::string>& texts) {
    bool linear = false;
    const auto& records = reading.records;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const zv::load::Record& r = records[i].record;
        require(records[i].number == (i == 0 ? 1 : records[i - 1].number + 1) ||
                    (i > 0 && records[i].number == records[i - 1].number),
                "record numbers count the texts");
        require(records[i].number >= 1 && records[i].number <= texts.size(), "a record comes from a text");
        Bytes data(r.data, r.data + r.count);
        // Two neighbours with one number are the pieces of one text. Sixteen bytes at FFF8 come as
        // eight at FFF8, ending at 10000, and eight at 0000; joined under the first address they
        // must give the text again.
        if (i + 1 < records.size() && records[i + 1].number == records[i].number) {
            const zv::load::Record& rest = records[i + 1].record;
            require(r.kind == RecordKind::kData && rest.kind == RecordKind::kData && !linear && rest.address == 0 &&
                        r.address + r.count == 0x10000,
                    "only data past FFFF under a segment base is split, and it goes to 0000");
            data.insert(data.end(), rest.data, rest.data + rest.count);
        } else if (i > 0 && records[i - 1].number == records[i].number) {
            // The second piece was checked along with the first, and its address 0000 is not the
            // one in the text.
            continue;
        } else if (r.kind == RecordKind::kData) {
            // A sum of exactly 10000 is allowed, since the last byte then lies at FFFF.
            require(linear || r.address + r.count <= 0x10000, "data under a segment base stays below 10000");
        }
        // A base governs the records after it, and other kinds leave the flag as it is.
        if (r.kind == RecordKind::kLinearBase) linear = true;
        if (r.kind == RecordKind::kSegmentBase) linear = false;
        require(upper(texts[records[i].number - 1]) ==
                    intel_text(static_cast<uint16_t>(r.address), type_of(r.kind), data),
                "a record read is its text decoded");
    }
    if (!reading.ended) {
        require(known_failure(reading.failure), "a failure is one of the reader's texts");
        // Pieces of a split record share a number, so the last record gives the last text read;
        // with none read, the failure must be on text 1.
        const uint32_t last = records.empty() ? 0 : records.back().number;
        require(reading.failure_number == last + 1, "a failure is reported on the text that failed");
        // Checked in both directions: with three texts, the unexpected end must be reported as
        // number 4, and any other failure on one of the three.
        require((reading.failure == "UNEXPECTED EOF ON Hex FILE") == (reading.failure_number == texts.size() + 1),
                "the end of the file is the only unexpected end");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzz_reader<zv::load::IntelHexReader>(data, size, check_records);
}
