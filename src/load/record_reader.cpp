#include "load/record_reader.h"

#include <array>
#include <cstdarg>
#include <cstdio>

namespace zv::load {

namespace {

constexpr uint8_t kNotHex = 0xFF;

constexpr std::array<uint8_t, 256> kHexValues = [] {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = kNotHex;
    for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        t['A' + c] = static_cast<uint8_t>(10 + c);
        t['a' + c] = static_cast<uint8_t>(10 + c);
    }
    return t;
}();

}  // namespace

bool RecordReader::next_text() {
    ++record_number_;
    at_ = 0;
    if (!next_record_text(buffer_, text_)) {
        text_ = RecordText{};
        return false;
    }
    return true;
}

bool RecordReader::digit(uint8_t& value) {
    if (at_ >= text_.length) return false;
    const uint8_t v = kHexValues[text_.text[at_]];
    if (v == kNotHex) return false;
    value = v;
    ++at_;
    return true;
}

bool RecordReader::byte(uint8_t& value) {
    if (text_.length - at_ < 2) return false;
    const uint8_t high = kHexValues[text_.text[at_]];
    const uint8_t low = kHexValues[text_.text[at_ + 1]];
    if (high == kNotHex || low == kNotHex) return false;
    value = static_cast<uint8_t>(high << 4 | low);
    sum_ = static_cast<uint8_t>(sum_ + value);
    at_ += 2;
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
