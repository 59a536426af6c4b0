#include "load/load_formats.h"

#include <cstddef>
#include <cstring>

#include "load/intel_hex.h"
#include "load/s_records.h"

namespace zv::load {

namespace {

struct LoadFormat {
    const char* name;
    // Whether a file whose text starts with these bytes (at least one) may
    // be of this format; its first record then decides.
    bool (*sniff)(const uint8_t* text, std::size_t length);
    // A reader of this format over the buffer.
    std::unique_ptr<RecordReader> (*make_reader)(LoadBuffer& buffer);
};

// Editors on Windows put one in front of a UTF-8 text file.
constexpr uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

bool starts_intel_hex(const uint8_t* text, std::size_t) { return text[0] == ':'; }

// Only an upper-case S marks the file; the records may be written in
// either case.
bool starts_s_record(const uint8_t* text, std::size_t) { return text[0] == 'S'; }

template <typename Reader>
std::unique_ptr<RecordReader> make_reader(LoadBuffer& buffer) {
    return std::make_unique<Reader>(buffer);
}

// Tried in this order.
constexpr LoadFormat kFormats[] = {
    {"Intel hex", starts_intel_hex, make_reader<IntelHexReader>},
    {"Motorola S-record", starts_s_record, make_reader<SRecordReader>},
};

bool is_white(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

DetectedFormat detect_format(LoadBuffer& buffer) {
    DetectedFormat found;
    std::size_t at = 0;
    if (buffer.end >= sizeof kByteOrderMark && std::memcmp(buffer.bytes, kByteOrderMark, sizeof kByteOrderMark) == 0)
        at = sizeof kByteOrderMark;
    const std::size_t records_from = at;
    while (at < buffer.end && is_white(buffer.bytes[at])) ++at;
    if (at == buffer.end) return found;

    const uint8_t* text = buffer.bytes + at;
    const std::size_t length = buffer.end - at;
    for (const LoadFormat& format : kFormats) {
        if (!format.sniff(text, length)) continue;
        // The first record is read from a copy of the piece: read in place,
        // a record running to the end of the piece would move it in the
        // buffer, and a stream cannot be read from its start again.
        MemorySource piece(text, length);
        LoadBuffer copy;
        reset(copy, piece);
        const std::unique_ptr<RecordReader> trial = format.make_reader(copy);
        Record first;
        trial->restart();
        if (!trial->next(first, true)) continue;
        found.reader = format.make_reader(buffer);
        found.records_from = records_from;
        return found;
    }
    return found;
}

}  // namespace zv::load
