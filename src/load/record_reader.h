// What the record readers deliver to the record file load loop, and the
// base they share: the current text with its characters, hex bytes, the
// running checksum, the record number and the failure text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "load/load_buffer.h"
#include "load/record_text.h"

namespace zv::load {

// Hex digit values by character; kNotHex for every other character.
constexpr uint8_t kNotHex = 0xFF;
inline constexpr std::array<uint8_t, 256> kHexValues = [] {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = kNotHex;
    for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        t['A' + c] = static_cast<uint8_t>(10 + c);
        t['a' + c] = static_cast<uint8_t>(10 + c);
    }
    return t;
}();

enum class RecordKind : uint8_t { kData, kEnd, kStartAddress, kSegmentBase, kSignOn, kLinearBase, kIgnored };

constexpr std::size_t kRecordDataSize = 255;

struct Record {
    RecordKind kind = RecordKind::kIgnored;
    uint32_t address = 0;
    uint8_t count = 0;
    uint8_t data[kRecordDataSize] = {};
};

class RecordReader {
public:
    RecordReader(LoadBuffer& buffer, const char* kind_name) : buffer_(buffer), kind_name_(kind_name) {}
    virtual ~RecordReader() = default;
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Fills `record` from the next text. False with failure() set. With
    // `accept_any_type`, a record of a type the format does not know comes
    // as ignored instead of failing.
    virtual bool next(Record& record, bool accept_any_type) = 0;
    // Whether the end record carries the program's entry address.
    virtual bool has_program_entry() const { return false; }
    // Drops what a record left to deliver and starts the count again.
    virtual void restart() { record_number_ = 0; }

    // The records asked for so far: the "Line #" of a failure.
    uint32_t record_number() const { return record_number_; }
    const char* failure() const { return failure_; }
    // "Hex" or "S", as the load's messages name the format.
    const char* kind_name() const { return kind_name_; }
    LoadBuffer& buffer() { return buffer_; }

protected:
    // Counts a record and takes its text; false at the end of the file.
    bool next_text();
    bool at_text_end() const { return at_ == text_.length; }
    // The character at the reading position, 0 past the end of the text.
    uint8_t peek() const { return at_ < text_.length ? text_.text[at_] : 0; }
    void skip() { ++at_; }
    // One hex digit; false when the text has none here.
    bool digit(uint8_t& value) {
        if (at_ >= text_.length) return false;
        const uint8_t v = kHexValues[text_.text[at_]];
        if (v == kNotHex) return false;
        value = v;
        ++at_;
        return true;
    }
    // Two hex digits, most significant first, added to the checksum; false
    // when either is missing or not a hex digit. Inline: it runs for every
    // byte of every record.
    bool byte(uint8_t& value) {
        if (text_.length - at_ < 2) return false;
        const uint8_t high = kHexValues[text_.text[at_]];
        const uint8_t low = kHexValues[text_.text[at_ + 1]];
        if (high == kNotHex || low == kNotHex) return false;
        value = static_cast<uint8_t>(high << 4 | low);
        sum_ = static_cast<uint8_t>(sum_ + value);
        at_ += 2;
        return true;
    }
    void reset_sum() { sum_ = 0; }
    uint8_t sum() const { return sum_; }
    // Sets the failure text; always false.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    LoadBuffer& buffer_;
    const char* kind_name_;
    RecordText text_;
    std::size_t at_ = 0;
    uint8_t sum_ = 0;
    uint32_t record_number_ = 0;
    char failure_[48] = {};
};

}  // namespace zv::load
