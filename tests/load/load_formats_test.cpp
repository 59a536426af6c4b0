// Telling a load file's format from its first piece: what is passed over
// before the first record, in whatever pieces the file arrives, and that
// the piece is left as it came for a binary image of a stream.
#include "load/load_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "load/load_buffer.h"
#include "load/record_text.h"

namespace zv::load {
namespace {

struct Row {
    std::string text;
    const char* kind;  // null: a binary image
    uint64_t records_from = 0;
};

// Each row in whole and in pieces of one and two bytes: the format found,
// nothing more read, and the piece left as it came.
void check_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        for (std::size_t piece : {0u, 1u, 2u}) {
            SCOPED_TRACE(row.text.substr(0, 20) + "... (" + std::to_string(row.text.size()) + " bytes) in pieces of " +
                         std::to_string(piece));
            MemorySource source(reinterpret_cast<const uint8_t*>(row.text.data()), row.text.size(), piece);
            LoadBuffer buffer;
            reset(buffer, source);
            refill(buffer);
            const std::size_t reads = source.reads;
            const std::size_t held = buffer.end;
            ASSERT_EQ(held, std::min(row.text.size(), kLoadBufferSize));
            const DetectedFormat format = detect_format(buffer);
            if (row.kind == nullptr) {
                EXPECT_EQ(format.reader, nullptr);
            } else {
                ASSERT_NE(format.reader, nullptr);
                EXPECT_STREQ(format.reader->kind_name(), row.kind);
                EXPECT_EQ(&format.reader->buffer(), &buffer);
                EXPECT_EQ(format.records_from, row.records_from);
            }
            EXPECT_EQ(source.reads, reads);
            EXPECT_EQ(buffer.pos, 0u);
            EXPECT_EQ(buffer.front_offset, 0u);
            EXPECT_EQ(buffer.end, held);
            EXPECT_EQ(std::memcmp(buffer.bytes, row.text.data(), held), 0);
        }
    }
}

TEST(LoadFormats, PassOverAMarkAndWhiteSpaceInAnyPieces) {
    check_rows({
        {"\xEF\xBB\xBF:00000001FF\r\n", "Hex", 3},
        {"\xEF\xBB\xBF\r\n \tS9030000FC", "S", 3},
        {" \t\r\n:00000001FF", "Hex", 0},
        {"\xEF\xBB\xBF", nullptr},
        {"\xEF\xBB\xBF \r\n", nullptr},
        // The first record ends the first piece, or would end past it.
        {std::string(8181, ' ') + ":00000001FF\r\n", "Hex", 0},
        {std::string(8182, ' ') + ":00000001FF\r\n", nullptr},
    });
}

// A first line of a colon or an S, digit, and hex digits only is a record
// file even when its first record fails, so long as the first piece holds
// the line's end: a CR or LF, or the end of a shorter file. 8180 blanks
// and a record of 11 characters end the line at the piece's last byte.
TEST(LoadFormats, FirstLineOfRecordCharactersOnlyIsARecordFile) {
    const std::string blanks(8180, ' ');
    check_rows({
        {":00000001FE\r\n", "Hex"},
        {"\xEF\xBB\xBF\r\n\t:00000001FE", "Hex", 3},
        {":00", "Hex"},
        {":0", nullptr},
        {":", nullptr},
        {"S9030000FD\n", "S"},
        {"S900", "S"},
        {"S90", nullptr},
        {"s9030000FD\n", nullptr},
        {"SA030000FD\n", nullptr},
        {":00000001FE \n", nullptr},
        {":00000001FF junk\n", "Hex"},
        {":00000001FG\n", nullptr},
        {blanks + ":00000001FE", "Hex"},
        {blanks + ":00000001FE\n", "Hex"},
        {blanks + " :00000001FE", nullptr},
        {blanks + " :00000001FE\n", nullptr},
        // Past the piece the line may go on: the first record decides.
        {blanks + " :00000001FF", "Hex"},
        {":" + std::string(kLoadBufferSize, '0') + "\n", nullptr},
    });
}

// A stream whose writer pauses after every `piece` bytes: a read then
// would wait (in a real one), so a refill may end at the end of a text.
class PausingSource final : public LoadSource {
public:
    PausingSource(const std::string& text, std::size_t piece) : text_(text), piece_(piece) {}
    std::size_t read(uint8_t* into, std::size_t n) override {
        const std::size_t take = std::min({n, piece_, text_.size() - at_});
        std::memcpy(into, text_.data() + at_, take);
        at_ += take;
        return take;
    }
    bool seek(uint64_t) override { return false; }
    bool ready() const override { return at_ == text_.size(); }

private:
    std::string text_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

// Refilled from a stream that pauses, the first piece may end early, at the
// end of a text; the format is told from it as from the whole piece, and
// the record text reader gets every text whole.
TEST(LoadFormats, AStreamThatPausesIsToldAsAFileIs) {
    const std::string records = ":0400000001020304F2\r\n:00000001FF\r\n";
    const std::string texts[] = {
        records,
        "\xEF\xBB\xBF\r\n" + records,
        "\xEF\xBB\xBF\r\nS9030000FC\r\n",
        " \t\r\n" + records,
        "\r\n:0400000001020304G3\r\n",  // not a record: binary
        std::string("\x00\x01\x02\r\n", 5),
        "\x1A" + records,
    };
    for (const std::string& text : texts) {
        MemorySource whole(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        LoadBuffer full;
        reset(full, whole);
        refill(full);
        const DetectedFormat expected = detect_format(full);
        for (std::size_t piece : {1u, 2u, 5u}) {
            SCOPED_TRACE(text.substr(0, 12) + " in pieces of " + std::to_string(piece));
            PausingSource source(text, piece);
            LoadBuffer buffer;
            reset(buffer, source);
            refill(buffer);
            ASSERT_GT(buffer.end, 0u);
            const DetectedFormat format = detect_format(buffer);
            ASSERT_EQ(format.reader == nullptr, expected.reader == nullptr);
            if (!format.reader) continue;
            EXPECT_STREQ(format.reader->kind_name(), expected.reader->kind_name());
            EXPECT_EQ(format.records_from, expected.records_from);
            // Every text after the records' start comes whole.
            ASSERT_TRUE(position_at(buffer, format.records_from));
            std::string read;
            for (RecordText t; next_record_text(buffer, t);)
                read += std::string(reinterpret_cast<const char*>(t.text), t.length) + "|";
            EXPECT_TRUE(read == ":0400000001020304F2|:00000001FF|" || read == "S9030000FC|") << read;
        }
    }
}

// What the held bytes must show before a refill from a pausing stream ends
// early: a text, and its end.
TEST(LoadFormats, APausingStreamsRefillEndsOnlyAfterAText) {
    const struct {
        std::string text;
        std::size_t held;  // after the first refill, in pieces of one byte
    } rows[] = {
        {":00000001FF\r\n", 12},                  // at the CR after the text
        {"\r\n \t:00000001FF\r\n", 16},           // blanks first are no text
        {"\xEF\xBB\xBF\r\n:00000001FF\r\n", 17},  // nor is the byte order mark
        {"abc\x1A"
         "def",
         4},            // a Ctrl-Z ends a text too
        {"abcdef", 6},  // no end: read on to the end
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        PausingSource source(row.text, 1);
        LoadBuffer buffer;
        reset(buffer, source);
        refill(buffer);
        EXPECT_EQ(buffer.end, row.held);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.bytes), buffer.end), row.text.substr(0, row.held));
    }
}

}  // namespace
}  // namespace zv::load
