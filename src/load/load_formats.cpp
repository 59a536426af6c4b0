#include "load/load_formats.h"

#include <cstddef>

#include "load/intel_hex.h"
#include "load/record_text.h"
#include "load/s_records.h"

namespace zv::load {

namespace {

struct LoadFormat {
    const char* name;
    FileFormat format;
    // Whether a file whose text starts with these bytes (at least one) may
    // be of this format; its first line or its first record then decides.
    bool (*sniff)(const uint8_t* text, std::size_t length);
    // Whether a first line of just these bytes is a record of this format,
    // whole or damaged. Such a file is of the format even when its first
    // record fails, and the reader says why: loaded as a binary image it
    // would put its own text in the unit and report success.
    bool (*claims_line)(const uint8_t* line, std::size_t length);
    // A reader of this format over the buffer.
    std::unique_ptr<RecordReader> (*make_reader)(LoadBuffer& buffer);
};

bool starts_intel_hex(const uint8_t* text, std::size_t) { return text[0] == ':'; }

// Only an upper-case S marks the file; the records may be written in
// either case.
bool starts_s_record(const uint8_t* text, std::size_t) { return text[0] == 'S'; }

// At least two hex digits, of either case, and nothing else.
bool hex_digits_only(const uint8_t* text, std::size_t length) {
    if (length < 2) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (kHexValues[text[i]] == kNotHex) return false;
    return true;
}

bool intel_hex_line(const uint8_t* line, std::size_t length) {
    return length >= 1 && line[0] == ':' && hex_digits_only(line + 1, length - 1);
}

// S, the type digit, then the count and the rest in hex.
bool s_record_line(const uint8_t* line, std::size_t length) {
    return length >= 2 && line[0] == 'S' && line[1] >= '0' && line[1] <= '9' && hex_digits_only(line + 2, length - 2);
}

template <typename Reader>
std::unique_ptr<RecordReader> make_reader(LoadBuffer& buffer) {
    return std::make_unique<Reader>(buffer);
}

// Tried in this order.
constexpr LoadFormat kFormats[] = {
    {"Intel hex", FileFormat::kIntelHex, starts_intel_hex, intel_hex_line, make_reader<IntelHexReader>},
    {"Motorola S-record", FileFormat::kSRecord, starts_s_record, s_record_line, make_reader<SRecordReader>},
};

bool is_white(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ends_line(uint8_t c) { return c == '\r' || c == '\n'; }

// Whether the format's reader reads a first record, of any type, from the
// text. It reads a copy of the piece: read in place, a record running to
// the end of the piece would move it in the buffer, and a stream cannot be
// read from its start again.
bool first_record_reads(const LoadFormat& format, const uint8_t* text, std::size_t length) {
    MemorySource piece(text, length);
    LoadBuffer copy;
    reset(copy, piece);
    const std::unique_ptr<RecordReader> trial = format.make_reader(copy);
    Record first;
    trial->restart();
    return trial->next(first, true);
}

}  // namespace

DetectedFormat detect_format(LoadBuffer& buffer) {
    DetectedFormat found;
    std::size_t at = byte_order_mark_length(buffer.bytes, buffer.end);
    const std::size_t records_from = at;
    while (at < buffer.end && is_white(buffer.bytes[at])) ++at;
    if (at == buffer.end) return found;

    const uint8_t* text = buffer.bytes + at;
    const std::size_t length = buffer.end - at;
    // The first line is judged only when the piece holds its end: a CR or
    // LF, or the end of a file shorter than the piece. Cut at the end of a
    // full piece it might go on with any byte.
    std::size_t line = 0;
    while (line < length && !ends_line(text[line])) ++line;
    const bool line_held = at + line < kLoadBufferSize;
    for (const LoadFormat& format : kFormats) {
        if (!format.sniff(text, length)) continue;
        const bool claimed = line_held && format.claims_line(text, line);
        if (!claimed && !first_record_reads(format, text, length)) continue;
        found.format = format.format;
        found.reader = format.make_reader(buffer);
        found.records_from = records_from;
        return found;
    }
    return found;
}

}  // namespace zv::load
