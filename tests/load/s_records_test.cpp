// The S-record reader: every failure text, address widths, the count
// checks made as the address is read, sign-on and end records.
#include "load/s_records.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "load/load_buffer.h"
#include "load/record_files.h"

namespace zv::load {
namespace {

using testing::srec;

using Reading = testing::Reading<SRecordReader>;

// Each bad record follows one good S1 record, so a failure must stop the reader at the second
// record and leave that record's number behind.
TEST(SRecords, FailureTexts) {
    struct Case {
        std::string record;
        const char* failure;
    };
    // The count covers address, data and checksum, so the least is 3 for S1, 4 for S2 and 5 for
    // S3. In S1030000FC the bytes 03, 00 and 00 sum to 03, whose complement is FC. Data bytes are
    // numbered from 00 in the failure text: count 05 leaves two data bytes, AA is byte 00, and the
    // missing one is reported as 01.
    const Case cases[] = {
        {"", "UNEXPECTED EOF ON S FILE"},
        {"X1030000FC", "FIRST CHAR OF RECORD NOT 'S'"},
        {"S", "BAD HEX DIGIT ON RECORD TYPE BYTE"},
        {"SG030000FC", "BAD HEX DIGIT ON RECORD TYPE BYTE"},
        {"S1", "BAD HEX DIGIT ON LENGTH"},
        {"S10", "BAD HEX DIGIT ON LENGTH"},
        {"S1020000FD", "BAD LENGTH VALUE"},
        {"S203120000", "BAD LENGTH VALUE"},  // after the first address byte
        {"S203XX0000", "BAD HEX DIGIT ON ADDRESS BYTES"},
        {"S2031XZZ00", "BAD HEX DIGIT ON ADDRESS BYTES"},
        {"S304120000", "BAD LENGTH VALUE"},
        {"S30512345", "BAD HEX DIGIT ON ADDRESS BYTES"},
        {"S1050000AA", "INVALID HEX DIGIT ON DATA BYTE 01"},
        {"S1060000AABBQ", "INVALID HEX DIGIT ON DATA BYTE 02"},
        {"S1030000", "BAD HEX DIGIT ON CHECKSUM BYTE"},
        {"S1030000F", "BAD HEX DIGIT ON CHECKSUM BYTE"},
        {"S10300000C", "CHECKSUM MISMATCH"},
        {"S103000003", "CHECKSUM MISMATCH"},  // the sum itself, not its complement
        {"S1030000FCS9030000FC", "EXTRA DATA ON LINE"},
        {srec(0, 1, {'H', 'D', 'R'}), "INVALID ADDR FIELD ON SIGNON RECORD"},
        {srec(9, 0, {1}), "INVALID LENGTH FIELD ON EOF RECORD"},
        {srec(7, 0, {1, 2}), "INVALID LENGTH FIELD ON EOF RECORD"},
        {srec(5, 3, {}), "INVALID S RECORD TYPE: 05"},
        {srec(4, 0, {}), "INVALID S RECORD TYPE: 04"},
        {srec(0xA, 0, {}), "INVALID S RECORD TYPE: 0A"},
        {srec(0xF, 0, {9}), "INVALID S RECORD TYPE: 0F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Reading r(srec(1, 0, {}) + "\r\n" + c.record);
        // If the good record failed, the next call would no longer be about the case's record, so
        // the test stops here.
        ASSERT_TRUE(r.next());
        EXPECT_FALSE(r.next());
        EXPECT_STREQ(r.reader.failure(), c.failure);
        // The empty case expects 2 as well: running out of file counts as the record that was
        // looked for.
        EXPECT_EQ(r.reader.record_number(), 2u);
    }
}

TEST(SRecords, RecordKindsAndAddresses) {
    std::string lower = srec(2, 0x012345, {0xAB, 0xCD});
    // This lowers the leading S too, so the reader has to take "s2" as well as the digits a to f.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Reading r(srec(0, 0, {'H', 'D', 'R'}) + "\n" + srec(1, 0xFFFF, {1, 2}) + "\n" + lower + "\n" +
              srec(3, 0xFEDCBA98, {7}) + "\n" + srec(7, 0x89ABCDEF, {}) + "\n");
    struct Want {
        RecordKind kind;
        uint32_t address;
        uint8_t count;
        // The final data byte, which shows that the data was stored up to its end and not just
        // counted.
        uint8_t last;
    };
    // The rows stand in the order of the records above, since each pass reads the next one.
    for (const Want& w : {Want{RecordKind::kSignOn, 0, 3, 'R'}, Want{RecordKind::kData, 0xFFFF, 2, 2},
                          Want{RecordKind::kData, 0x012345, 2, 0xCD}, Want{RecordKind::kData, 0xFEDCBA98, 1, 7},
                          Want{RecordKind::kEnd, 0x89ABCDEF, 0, 0}}) {
        ASSERT_TRUE(r.next()) << r.reader.failure();
        EXPECT_EQ(r.record.kind, w.kind);
        EXPECT_EQ(r.record.address, w.address);
        ASSERT_EQ(r.record.count, w.count);
        // An end record carries no data, and count - 1 would index before the array.
        if (w.count != 0) {
            EXPECT_EQ(r.record.data[w.count - 1], w.last);
        }
    }
    // S-record data is not split at FFFF.
    Reading whole(srec(1, 0xFFF0, std::vector<uint8_t>(32, 1)));
    ASSERT_TRUE(whole.next());
    // 16 of the bytes lie up to FFFF and 16 beyond it, yet one record holds all 32.
    EXPECT_EQ(whole.record.count, 32);
}

TEST(SRecords, UnknownTypeIsIgnoredWhenAnyTypeIsAccepted) {
    Reading r(srec(5, 3, {}));
    // The same record without the true argument fails with INVALID S RECORD TYPE: 05.
    ASSERT_TRUE(r.next(true));
    EXPECT_EQ(r.record.kind, RecordKind::kIgnored);
}

// The checksum takes the last counted byte: 2 + 252 + 1 and 4 + 250 + 1 are both 255.
TEST(SRecords, LongestRecords) {
    // Count FF: 252 data bytes after a 2-byte address, 250 after a 4-byte one.
    Reading r(srec(1, 0, std::vector<uint8_t>(252, 0x5A)) + "\n" + srec(3, 0, std::vector<uint8_t>(250, 0xA5)));
    ASSERT_TRUE(r.next()) << r.reader.failure();
    EXPECT_EQ(r.record.count, 252);
    ASSERT_TRUE(r.next()) << r.reader.failure();
    EXPECT_EQ(r.record.count, 250);
}

}  // namespace
}  // namespace zv::load
