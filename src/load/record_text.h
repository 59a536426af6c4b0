// The record text reader shared by the Intel hex and S-record readers: the
// next run of characters that are not separators, taken from the load
// buffer. Records need not stand one to a line; any run of separators
// divides them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "load/load_buffer.h"

namespace zv::load {

struct RecordText {
    const uint8_t* text = nullptr;  // inside the load buffer, valid until the next read
    std::size_t length = 0;         // 1 to kLoadBufferSize
};

// NUL, TAB, LF, VT, FF, CR, space and DEL.
bool is_separator(uint8_t c);

// 3 when the bytes start with a UTF-8 byte order mark, else 0: editors on
// Windows put one in front of a text file.
std::size_t byte_order_mark_length(const uint8_t* bytes, std::size_t n);

// DOS editors end a text file with Ctrl-Z; nothing after it is read.
constexpr uint8_t kCtrlZ = 0x1A;

// The next record text, or false at the end of the file or at a Ctrl-Z
// where a text would start. A text longer than the buffer comes in pieces
// of the buffer's size.
bool next_record_text(LoadBuffer& b, RecordText& out);

}  // namespace zv::load
