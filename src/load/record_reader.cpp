/*
 * Moves a record reader to its next text and keeps the reason when it fails.
 */
#include "load/record_reader.h"

#include <cstdarg>
#include <cstdio>

namespace zv::load {

bool RecordReader::next_text() {
    // Counted before the read, so a missing record has a number too.
    ++record_number_;
    at_ = 0;
    if (!next_record_text(buffer_, text_)) {
        text_ = RecordText{};
        return false;
    }
    return true;
}

bool RecordReader::fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(failure_, sizeof failure_, format, args);
    va_end(args);
    return false;
}

}  // namespace zv::load
