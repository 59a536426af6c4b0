// Telling a load file's format from its first piece: what is passed over
// before the first record, in whatever pieces the file arrives, and that
// the piece is left as it came for a binary image of a stream.
#include "load/load_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "load/load_buffer.h"

namespace zv::load {
namespace {

TEST(LoadFormats, PassOverAMarkAndWhiteSpaceInAnyPieces) {
    const struct {
        std::string text;
        const char* kind;  // null: a binary image
        uint64_t records_from = 0;
    } rows[] = {
        {"\xEF\xBB\xBF:00000001FF\r\n", "Hex", 3},
        {"\xEF\xBB\xBF\r\n \tS9030000FC", "S", 3},
        {" \t\r\n:00000001FF", "Hex", 0},
        {"\xEF\xBB\xBF", nullptr},
        {"\xEF\xBB\xBF \r\n", nullptr},
        // The first record ends the first piece, or would end past it.
        {std::string(8181, ' ') + ":00000001FF\r\n", "Hex", 0},
        {std::string(8182, ' ') + ":00000001FF\r\n", nullptr},
    };
    for (const auto& row : rows) {
        for (std::size_t piece : {0u, 1u, 2u}) {
            SCOPED_TRACE(row.text.substr(0, 20) + " in pieces of " + std::to_string(piece));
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

}  // namespace
}  // namespace zv::load
