// The record file formats L knows, one row each, and how it tells which of
// them a file is from the file's first piece. A file that no row takes is
// a binary image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "load/load_buffer.h"
#include "load/record_reader.h"

namespace zv::load {

struct LoadFormat {
    const char* name;
    // Whether a file whose text starts with these bytes (at least one) may
    // be of this format; its first record then decides.
    bool (*sniff)(const uint8_t* text, std::size_t length);
    // A reader of this format over the buffer.
    std::unique_ptr<RecordReader> (*make_reader)(LoadBuffer& buffer);
};

// In the order they are tried.
std::span<const LoadFormat> load_formats();

// Editors on Windows put one in front of a UTF-8 text file.
constexpr uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

struct DetectedFormat {
    std::unique_ptr<RecordReader> reader;  // over the buffer; null: a binary image
    uint64_t records_from = 0;  // the file offset the reader starts at: past a byte order mark
};

// Decides the format of the file whose first piece the buffer holds from
// its front: a byte order mark and white space (blank, tab, CR, LF) are
// passed over, then the first row whose sniff takes the text and whose
// reader reads a first record there, of any type, is the format. Reads
// nothing from the file and leaves the buffer as it was, so that a stream
// can still be loaded as a binary image from its first byte.
DetectedFormat detect_format(LoadBuffer& buffer);

}  // namespace zv::load
