// Telling a load file's format from its first piece: what is passed over
// before the first record, in whatever pieces the file arrives, and that
// the piece is left as it came for a binary image of a stream.
#include "load/load_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "load/load_buffer.h"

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

}  // namespace
}  // namespace zv::load
