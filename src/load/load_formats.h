// How L tells the format of a load file from the file's first piece: the
// record file formats it knows stand in a table, one row each, in
// load_formats.cpp. A file that no row takes is a binary image.
#pragma once

#include <cstdint>
#include <memory>

#include "load/load_buffer.h"
#include "load/record_reader.h"

namespace zv::load {

// How a load file was read.
enum class FileFormat : uint8_t { kUnknown = 0, kBinary, kIntelHex, kSRecord };

struct DetectedFormat {
    FileFormat format = FileFormat::kBinary;
    std::unique_ptr<RecordReader> reader;  // over the buffer; null: a binary image
    uint64_t records_from = 0;             // the file offset the reader starts at: past a byte order mark
};

// Decides the format of the file whose first piece the buffer holds from
// its front: a UTF-8 byte order mark and white space (blank, tab, CR, LF)
// are passed over, then the first row whose sniff takes the text and that
// claims the first line (up to a CR or LF, held whole by the piece) or
// whose reader reads a first record there, of any type, is the format.
// Reads nothing from the file and leaves the buffer as it was, so that a
// stream can still be loaded as a binary image from its first byte.
DetectedFormat detect_format(LoadBuffer& buffer);

}  // namespace zv::load
