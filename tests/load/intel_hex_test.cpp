// The Intel hex reader: every failure text in the order the checks run,
// the fixed forms of types 01 to 05, the split at offset FFFF.
#include "load/intel_hex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "load/load_buffer.h"
#include "load/record_files.h"

namespace zv::load {
namespace {

using testing::ihex;
using testing::ihex_data;
using testing::kIhexEnd;

using Reading = testing::Reading<IntelHexReader>;

// Each bad record passes the checks that come before the one it names, so the rows pin down which
// failure wins. The first rows cut the record short one field at a time, and the later ones carry
// a well-formed record of the wrong shape.
TEST(IntelHex, FailureTexts) {
    struct Case {
        std::string record;
        const char* failure;
    };
    // The checksum brings the sum of all bytes to zero modulo 100 hex: 03 + AA + BB + CC is 234,
    // so CC is right and CD fails. Data bytes are numbered from 00, so a record that breaks off
    // after AA and BB fails at byte 02.
    const Case cases[] = {
        {"", "UNEXPECTED EOF ON Hex FILE"},
        {"10000000", "MISSING STARTING COLON"},
        {":", "BAD HEX DIGIT ON LENGTH"},
        {":1", "BAD HEX DIGIT ON LENGTH"},
        {":G0", "BAD HEX DIGIT ON LENGTH"},
        {":01", "BAD HEX DIGIT ON HIGH ADDRESS BYTE"},
        {":010g", "BAD HEX DIGIT ON HIGH ADDRESS BYTE"},
        {":0100", "BAD HEX DIGIT ON LOW ADDRESS BYTE"},
        {":0100000", "BAD HEX DIGIT ON RECORD TYPE BYTE"},
        {":03000000AABB", "INVALID HEX DIGIT ON DATA BYTE 02"},
        {":03000000AABBX0", "INVALID HEX DIGIT ON DATA BYTE 02"},
        {":03000000AABBCC", "BAD HEX DIGIT ON CHECKSUM BYTE"},
        {":03000000AABBCC7", "BAD HEX DIGIT ON CHECKSUM BYTE"},
        {":03000000AABBCCCD", "CHECKSUM MISMATCH"},  // off by one
        {":03000000AABBCCCC:00000001FF", "EXTRA DATA ON LINE"},
        {":03000000AABBCCCC0", "EXTRA DATA ON LINE"},
        {ihex(0, 1, {0}), "INVALID LENGTH OR ADDR FIELD ON EOF RECORD"},
        {ihex(0, 2, {0x10}), "INVALID LENGTH OR ADDR FIELD ON EAR RECORD"},
        {ihex(1, 2, {0x10, 0}), "INVALID LENGTH OR ADDR FIELD ON EAR RECORD"},
        {ihex(0, 3, {0, 0, 0}), "INVALID LENGTH OR ADDR FIELD ON SAR RECORD"},
        {ihex(0x100, 3, {0, 0, 0, 0}), "INVALID LENGTH OR ADDR FIELD ON SAR RECORD"},
        {ihex(0, 4, {0, 0, 0}), "INVALID LENGTH OR ADDR FIELD ON ELAR RECORD"},
        {ihex(2, 4, {0, 1}), "INVALID LENGTH OR ADDR FIELD ON ELAR RECORD"},
        {ihex(0, 5, {0, 0}), "INVALID LENGTH OR ADDR FIELD ON SLAR RECORD"},
        {ihex(0x8000, 5, {0, 0, 0, 0}), "INVALID LENGTH OR ADDR FIELD ON SLAR RECORD"},
        {ihex(0, 6, {}), "INVALID HEX RECORD TYPE: 06"},
        {ihex(0, 0xFF, {1, 2}), "INVALID HEX RECORD TYPE: FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Reading r(":00000005FB\n\n" + c.record);  // a record before, for the number
        ASSERT_FALSE(r.next());
        EXPECT_STREQ(r.reader.failure(), "INVALID LENGTH OR ADDR FIELD ON SLAR RECORD");
        Reading again(c.record);
        EXPECT_FALSE(again.next());
        EXPECT_STREQ(again.reader.failure(), c.failure);
        // The number is that of the record being attempted, so even empty input reports 1.
        EXPECT_EQ(again.reader.record_number(), 1u);
    }
}

TEST(IntelHex, RecordKindsAndTheirData) {
    std::string lower = ihex(0xABCD, 0, {0xA1, 0xB2, 0xC3});
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Reading r(ihex(0, 3, {0, 0x12, 0x34, 0x56}) + "\n" + ihex(0, 2, {0x10, 0}) + "\n" + ihex(0, 4, {0, 1}) + "\n" +
              ihex(0, 5, {0, 0, 0, 0}) + "\n" + lower + "\n:00FFFF0101\n");
    ASSERT_TRUE(r.next()) << r.reader.failure();
    EXPECT_EQ(r.record.kind, RecordKind::kStartAddress);
    EXPECT_EQ(r.record.count, 4);
    EXPECT_EQ(r.record.data[1], 0x12);
    ASSERT_TRUE(r.next()) << r.reader.failure();
    EXPECT_EQ(r.record.kind, RecordKind::kSegmentBase);
    EXPECT_EQ(r.record.data[0], 0x10);
    ASSERT_TRUE(r.next()) << r.reader.failure();
    EXPECT_EQ(r.record.kind, RecordKind::kLinearBase);
    EXPECT_EQ(r.record.data[1], 0x01);
    ASSERT_TRUE(r.next()) << r.reader.failure();
    EXPECT_EQ(r.record.kind, RecordKind::kIgnored);
    ASSERT_TRUE(r.next()) << r.reader.failure();  // lower-case digits
    EXPECT_EQ(r.record.kind, RecordKind::kData);
    EXPECT_EQ(r.record.address, 0xABCDu);
    EXPECT_EQ(r.record.count, 3);
    EXPECT_EQ(r.record.data[2], 0xC3);
    ASSERT_TRUE(r.next()) << r.reader.failure();  // the end record's address is not examined
    EXPECT_EQ(r.record.kind, RecordKind::kEnd);
    EXPECT_EQ(r.reader.record_number(), 6u);
    EXPECT_FALSE(r.next());
    EXPECT_STREQ(r.reader.failure(), "UNEXPECTED EOF ON Hex FILE");
    EXPECT_EQ(r.reader.record_number(), 7u);
}

TEST(IntelHex, UnknownTypeIsIgnoredWhenAnyTypeIsAccepted) {
    Reading r(ihex(0, 6, {1, 2, 3}));
    ASSERT_TRUE(r.next(true));
    EXPECT_EQ(r.record.kind, RecordKind::kIgnored);
}

TEST(IntelHex, DataPastOffsetFFFFWrapsToTheFrontOfTheSegment) {
    Reading r(ihex_data(0xFFF8, 16, 0x40) + "\n" + ihex_data(0x0100, 2) + "\n");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.record.address, 0xFFF8u);
    EXPECT_EQ(r.record.count, 8);
    EXPECT_EQ(r.record.data[7], 0x47);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.record.kind, RecordKind::kData);
    EXPECT_EQ(r.record.address, 0u);
    EXPECT_EQ(r.record.count, 8);
    EXPECT_EQ(r.record.data[0], 0x48);
    EXPECT_EQ(r.record.data[7], 0x4F);
    EXPECT_EQ(r.reader.record_number(), 1u);  // both pieces carry the record's number
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.record.address, 0x100u);
    EXPECT_EQ(r.reader.record_number(), 2u);
    // A record that ends at FFFF exactly is whole.
    Reading whole(ihex_data(0xFFF0, 16));
    ASSERT_TRUE(whole.next());
    EXPECT_EQ(whole.record.count, 16);
    // A restart drops the pending piece.
    Reading dropped(ihex_data(0xFFFF, 2) + "\n" + kIhexEnd);
    ASSERT_TRUE(dropped.next());
    dropped.reader.restart();
    ASSERT_TRUE(dropped.next());
    EXPECT_EQ(dropped.record.kind, RecordKind::kEnd);
}

// The latest base record decides whether data is split at FFFF; with none read yet, it wraps, as
// the test above shows.
TEST(IntelHex, UnderALinearBaseDataRunsOnIntoTheNext64K) {
    // As srec_cat writes 255-byte records under extended linear addresses.
    Reading r(ihex(0, 4, {0x7F, 0xFF}) + "\n" + ihex_data(0xFFFC, 255) + "\n" + ihex(0, 2, {0, 0}) + "\n" +
              ihex_data(0xFFFC, 8) + "\n");
    ASSERT_TRUE(r.next());
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.record.address, 0xFFFCu);
    // The record runs to offset 100FA and still comes back in one piece.
    EXPECT_EQ(r.record.count, 255);
    // A segment base record brings the wrap back.
    ASSERT_TRUE(r.next());
    ASSERT_TRUE(r.next());
    // Even a segment base of zero switches the mode: of eight bytes from FFFC, four fit and four
    // wrap to offset 0.
    EXPECT_EQ(r.record.count, 4);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.record.address, 0u);
    EXPECT_EQ(r.record.count, 4);
}

TEST(IntelHex, LongestRecordAndLongestLine) {
    // The length field is one byte, so 255 is the most a record can hold. The zeros after the
    // second colon form a valid empty data record in their first ten digits, with checksum 00, so
    // the failure comes from the digits after it.
    Reading r(ihex_data(0x1000, 255) + "\n:" + std::string(20000, '0') + "\n");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.record.count, 255);
    EXPECT_EQ(r.record.data[254], 254);
    EXPECT_FALSE(r.next());
    EXPECT_STREQ(r.reader.failure(), "EXTRA DATA ON LINE");
    EXPECT_EQ(r.reader.record_number(), 2u);
}

}  // namespace
}  // namespace zv::load
