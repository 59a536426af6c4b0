// The S-record reader and the load loop on arbitrary files: every record
// read is the canonical form of its text, failures are the reader's texts
// on the right line, reading in other pieces changes nothing, and the load
// places what the window selects.
#include <cstddef>
#include <cstdint>
#include <string>

#include "load/s_records.h"
#include "load_check.h"
#include "record_model.h"

namespace {

using namespace zv::fuzz;
using zv::load::RecordKind;

// Accepts a fixed text whole, or one of two prefixes followed by exactly two more characters,
// whatever these are.
bool known_failure(const std::string& f) {
    static const char* const kTexts[] = {"UNEXPECTED EOF ON S FILE",
                                         "FIRST CHAR OF RECORD NOT 'S'",
                                         "BAD HEX DIGIT ON RECORD TYPE BYTE",
                                         "BAD HEX DIGIT ON LENGTH",
                                         "BAD LENGTH VALUE",
                                         "BAD HEX DIGIT ON ADDRESS BYTES",
                                         "BAD HEX DIGIT ON CHECKSUM BYTE",
                                         "CHECKSUM MISMATCH",
                                         "EXTRA DATA ON LINE",
                                         "INVALID ADDR FIELD ON SIGNON RECORD",
                                         "INVALID LENGTH FIELD ON EOF RECORD"};
    for (const char* t : kTexts)
        if (f == t) return true;
    for (const char* prefix : {"INVALID HEX DIGIT ON DATA BYTE ", "INVALID S RECORD TYPE: "})
        if (starts_with(f, prefix) && f.size() == std::string(prefix).size() + 2) return true;
    return false;
}

unsigned hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    // broken does not return, so no value is needed here.
    broken("a record whose type is not a hex digit was read");
}

void check_records(const Reading& reading, const std::vector<std::string>& texts) {
    const auto& records = reading.records;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const zv::load::Record& r = records[i].record;
        // A reader that skipped a text, or made two records of one, would lose step here.
        require(records[i].number == i + 1, "one record per text");
        // Must come before texts[i]: with the number equal to i + 1, it keeps the index in range.
        require(records[i].number <= texts.size(), "a record comes from a text");
        const std::string& text = texts[i];
        // A text of a single character has no type, and the 'X' put in its place makes hex_value
        // abort.
        const unsigned type = hex_value(text.size() > 1 ? text[1] : 'X');
        // Types 4 to 6 and 10 to 15 come out as ignored, which the next check refuses: the reader
        // must fail on them, not deliver them.
        const RecordKind want = type == 0                ? RecordKind::kSignOn
                                : type <= 3              ? RecordKind::kData
                                : type >= 7 && type <= 9 ? RecordKind::kEnd
                                                         : RecordKind::kIgnored;
        require(r.kind == want && want != RecordKind::kIgnored, "the type decides the kind");
        // s_text works out count and checksum afresh from the decoded fields, so a wrong digit
        // anywhere shows. Type 1, address 0 and data AA give S1040000AA51: the count is 2 + 1 + 1,
        // and the sum 0xAE inverts to 0x51.
        require(upper(text) == s_text(type, r.address, Bytes(r.data, r.data + r.count)),
                "a record read is its text decoded");
    }
    if (!reading.ended) {
        require(known_failure(reading.failure), "a failure is one of the reader's texts");
        require(reading.failure_number == records.size() + 1, "a failure is reported on the text that failed");
        // Holds both ways. Three texts without an end record must fail with this text as number 4,
        // and a failure on a text that exists must give another reason.
        require((reading.failure == "UNEXPECTED EOF ON S FILE") == (reading.failure_number == texts.size() + 1),
                "the end of the file is the only unexpected end");
    }
}

}  // namespace

// A broken property aborts inside require, so returning at all means the input passed or was too
// short for the window header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzz_reader<zv::load::SRecordReader>(data, size, check_records);
}
