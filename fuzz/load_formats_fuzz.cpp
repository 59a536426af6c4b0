// Telling a load file's format, on arbitrary files. Besides never crashing:
// the first piece is read once and left in the buffer as it came, the
// pieces the file arrives in change nothing, and the decision is a plain
// model's. Past a byte order mark and white space, a first line (up to a CR
// or LF) of just a ':' and two or more hex digits, or of an 'S', a decimal
// digit and two or more hex digits, makes a record file when it ends (at
// its CR or LF, or at the end of the file) within the first piece. Else a
// ':' or an 'S' whose first record the format's reader reads over the
// whole file (any type) makes one, wherever that record ends inside the
// first piece.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "load/intel_hex.h"
#include "load/load_buffer.h"
#include "load/load_formats.h"
#include "load/s_records.h"
#include "record_model.h"

namespace {

using namespace zv::fuzz;
using zv::load::kLoadBufferSize;

struct Decision {
    const char* kind;  // null: a binary image
    uint64_t records_from;
};

Decision detect(const uint8_t* file, std::size_t size, std::size_t piece) {
    zv::load::MemorySource source(file, size, piece);
    zv::load::LoadBuffer buffer;
    zv::load::reset(buffer, source);
    zv::load::refill(buffer);
    const std::size_t reads = source.reads;
    const std::size_t held = buffer.end;
    require(held == std::min(size, kLoadBufferSize), "the first piece is read whole");
    const zv::load::DetectedFormat format = zv::load::detect_format(buffer);
    require(source.reads == reads, "telling the format reads nothing more");
    require(buffer.pos == 0 && buffer.front_offset == 0 && buffer.end == held &&
                std::memcmp(buffer.bytes, file, held) == 0,
            "the first piece is left as it came");
    if (format.reader == nullptr) return {nullptr, 0};
    require(&format.reader->buffer() == &buffer, "the reader reads the load buffer");
    return {format.reader->kind_name(), format.records_from};
}

// Whether the format's reader reads a first record of the file from `from`.
template <typename Reader>
bool first_record_reads(const uint8_t* file, std::size_t size, std::size_t from) {
    zv::load::MemorySource source(file + from, size - from);
    zv::load::LoadBuffer buffer;
    zv::load::reset(buffer, source);
    Reader reader(buffer);
    zv::load::Record record;
    reader.restart();
    return reader.next(record, true);
}

bool white(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool hex_digit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Whether the line is `lead` (a pattern where 'd' stands for a decimal
// digit), then two or more hex digits, and nothing else.
bool record_line(const uint8_t* line, std::size_t length, const char* lead) {
    std::size_t i = 0;
    for (; lead[i] != 0; ++i) {
        if (i == length) return false;
        if (lead[i] == 'd' ? !(line[i] >= '0' && line[i] <= '9') : line[i] != static_cast<uint8_t>(lead[i]))
            return false;
    }
    if (length - i < 2) return false;
    for (; i < length; ++i)
        if (!hex_digit(line[i])) return false;
    return true;
}

}  // namespace

// Input: byte 0 the bytes per read of the second reading (0: all), then the
// file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t piece = data[0];
    const uint8_t* file = data + 1;
    const std::size_t n = size - 1;

    const Decision whole = detect(file, n, 0);
    const Decision pieces = detect(file, n, piece);
    require((whole.kind == nullptr) == (pieces.kind == nullptr) &&
                (whole.kind == nullptr || std::strcmp(whole.kind, pieces.kind) == 0) &&
                whole.records_from == pieces.records_from,
            "the pieces a file arrives in change nothing");

    std::size_t at = 0;
    if (n >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF) at = 3;
    const std::size_t from = at;
    while (at < n && white(file[at])) ++at;
    std::size_t line_end = at;
    while (line_end < n && file[line_end] != '\r' && file[line_end] != '\n') ++line_end;
    const char* kind = nullptr;
    if (line_end < kLoadBufferSize && record_line(file + at, line_end - at, ":")) kind = "Hex";
    if (line_end < kLoadBufferSize && record_line(file + at, line_end - at, "Sd")) kind = "S";
    if (kind == nullptr) {
        std::size_t end = at;
        while (end < n && !separator(file[end])) ++end;
        // A first record that runs past the first piece is read cut there.
        if (end > kLoadBufferSize) return 0;
        if (at < n && file[at] == ':' && first_record_reads<zv::load::IntelHexReader>(file, n, from)) kind = "Hex";
        if (at < n && file[at] == 'S' && first_record_reads<zv::load::SRecordReader>(file, n, from)) kind = "S";
    }
    require((whole.kind == nullptr) == (kind == nullptr) && (kind == nullptr || std::strcmp(whole.kind, kind) == 0),
            "a record file is one whose first line is a record's or whose first record reads");
    require(kind == nullptr || whole.records_from == from, "the records are read from past the mark");
    return 0;
}
