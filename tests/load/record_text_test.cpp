// The record text reader: separators, Ctrl-Z, texts across refills and
// texts longer than the buffer, reading in buffer-sized pieces, and the
// byte order mark.
#include "load/record_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "load/load_buffer.h"

namespace zv::load {
namespace {

std::vector<std::string> texts_of(const std::string& file, std::size_t piece = 0) {
    MemorySource source(reinterpret_cast<const uint8_t*>(file.data()), file.size(), piece);
    LoadBuffer buffer;
    reset(buffer, source);
    std::vector<std::string> out;
    RecordText t;
    while (next_record_text(buffer, t)) {
        EXPECT_GE(t.length, 1u);
        EXPECT_LE(t.length, kLoadBufferSize);
        out.emplace_back(reinterpret_cast<const char*>(t.text), t.length);
    }
    return out;
}

using Texts = std::vector<std::string>;

TEST(RecordText, SeparatorsDivideTexts) {
    struct Case {
        std::string file;
        Texts texts;
    };
    const Case cases[] = {
        {std::string("A\0B\tC\nD\vE\fF\rG H\x7FI", 17), {"A", "B", "C", "D", "E", "F", "G", "H", "I"}},
        {"  \r\n\r\n  :00\r\n\n\n:01 :02\t\t:03", {":00", ":01", ":02", ":03"}},
        {":00\r\n:01", {":00", ":01"}},    // no line end after the last
        {":00\x1A:01\n", {":00\x1A:01"}},  // Ctrl-Z inside a text is a character
        {":00\n\x1A:01\n", {":00"}},       // where a text would start it ends the file
        {":00\n \x1A", {":00"}},
        {std::string(" \t\r\n\v\f\x7F\0", 8) + std::string(9000, ' '), {}},
        {"", {}},
        {"\x81\xFF:", {"\x81\xFF:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(texts_of(c.file), c.texts);
        // Short reads change nothing.
        EXPECT_EQ(texts_of(c.file, 3), c.texts);
    }
}

// The mark counts only whole and at the front.
TEST(RecordText, ByteOrderMarkLength) {
    struct Case {
        std::string bytes;
        std::size_t length;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF", 3},  {"\xEF\xBB\xBF:00", 3}, {"\xEF\xBB", 0},
        {"\xEF\xBB\xBE:", 0}, {" \xEF\xBB\xBF", 0},   {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(byte_order_mark_length(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.length);
    }
}

TEST(RecordText, TextsAcrossTheBufferEnd) {
    // Texts that straddle the end of the first 8192 bytes, at every
    // position around it, come whole: also a text whose last byte is the
    // piece's last, and one whose CR or LF is.
    for (std::size_t lead = 8170; lead < 8200; ++lead) {
        const std::string file = std::string(lead, ' ') + ":1234567890ABCDEF\r\n:00";
        ASSERT_EQ(texts_of(file), (Texts{":1234567890ABCDEF", ":00"})) << lead;
    }
}

TEST(RecordText, TextLongerThanTheBufferComesInBufferSizedPieces) {
    const std::string line(20000, 'F');
    for (const std::string& lead : {std::string(), std::string(5000, '\n')}) {
        const Texts texts = texts_of(lead + line + "\n:00");
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[0], std::string(8192, 'F'));
        EXPECT_EQ(texts[1], std::string(8192, 'F'));
        EXPECT_EQ(texts[2], std::string(20000 - 2 * 8192, 'F'));
        EXPECT_EQ(texts[3], ":00");
    }
}

TEST(RecordText, ReadsTheFileInBufferSizedPieces) {
    std::string file;
    while (file.size() < 100000) file += ":10000000000102030405060708090A0B0C0D0E0F78\r\n";
    MemorySource source(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    LoadBuffer buffer;
    reset(buffer, source);
    RecordText t;
    std::size_t count = 0;
    while (next_record_text(buffer, t)) ++count;
    EXPECT_EQ(count, file.size() / 45);
    // One read per 8192 bytes and the one that finds the end, not one per
    // record.
    EXPECT_LE(source.reads, file.size() / kLoadBufferSize + 3);
}

}  // namespace
}  // namespace zv::load
