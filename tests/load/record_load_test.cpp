// The record file load loop: the window arithmetic record by record, whole
// files from objcopy and srec_cat against the binary they came from, and
// the loop's ends: outside the device, reader failures, cancel, faulty
// memory, data after the end record.
#include "load/record_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "driver/driver.h"
#include "load/load_session.h"
#include "load/record_files.h"

namespace zv::load {
namespace {

using test_support::TempDir;
using testing::Bytes;
using testing::crlf;
using testing::expected_unit;
using testing::fixture;
using testing::ihex;
using testing::ihex_data;
using testing::kDone;
using testing::kFailed;
using testing::kIhexEnd;
using testing::LoadSession;
using testing::read_bytes;
using testing::srec;

TEST(PlaceRecord, WindowArithmetic) {
    struct Case {
        const char* name;
        LoadParams params;
        uint32_t address;
        uint32_t count;
        // What goes: the record's bytes by their position in it, and where.
        std::vector<uint8_t> positions;
        uint64_t destination;
    };
    const Case cases[] = {
        {"front skipped", {0x1000, 0, 0, 1}, 0x0FF8, 16, {8, 9, 10, 11, 12, 13, 14, 15}, 0},
        {"every 2nd from an odd address", {0, 0, 0, 2}, 1, 4, {1, 3}, 1},
        {"crossing the window end", {0x100, 16, 0, 1}, 0x108, 16, {0, 1, 2, 3, 4, 5, 6, 7}, 8},
        {"wholly below the start", {0x100, 0, 0, 1}, 0, 16, {}, 0},
        {"wholly past the window", {0, 0x10, 0, 1}, 0x10, 16, {}, 0},
        {"past the window and the device", {0, 0x2000, 0, 1}, 0xFFFFFF00, 255, {}, 0},
        {"every 4th, start inside", {0x1001, 0, 0x10, 4}, 0x1000, 32, {1, 5, 9, 13, 17, 21, 25, 29}, 0x10},
        {"every 3rd, stepping to the next", {0, 0, 0, 3}, 5, 10, {1, 4, 7}, 2},
        {"every 3rd, nothing selected", {0, 0, 0, 3}, 4, 2, {}, 0},
        {"every 3rd, window end cuts", {0, 4, 0x20, 3}, 6, 10, {0, 3}, 0x22},
        {"every 65535th", {0, 0, 0, 65535}, 0xFFFE1, 255, {0x0F}, 16},
        {"window at the top of the address space",
         {0xFFFFFF00, 0x200, 0, 1},
         0xFFFFFFF0,
         16,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         0xF0},
        {"record past the last address", {0, 0, 0, 1}, 0xFFFFFFF8, 16, {0, 1, 2, 3, 4, 5, 6, 7}, 0xFFFFFFF8},
        {"empty record", {0, 0, 0, 1}, 0x10, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t data[kRecordDataSize];
        for (std::size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(i);
        const Placement p = place_record(window_of(c.params), c.address, data, c.count);
        ASSERT_EQ(p.count, c.positions.size());
        if (p.count == 0) continue;
        EXPECT_EQ(p.destination, c.destination);
        EXPECT_EQ(std::vector<uint8_t>(data + p.first, data + p.first + p.count), c.positions);
    }
}

struct FixtureLoad {
    const char* file;
    const char* arguments;  // after the file name
    uint32_t base;          // file address of image.bin's first byte
    const char* special;    // the lines between description and completion
};

// Loads the same image out of each file, with the start argument set to the file address of its
// first byte, so that the image lands at 0 in the unit whatever base the file was written for.
TEST(RecordLoad, FilesFromRealToolsLoadByteForByte) {
    const Bytes image = read_bytes(fixture("image.bin"));
    // The completion line below spells out 2F31 as text, so an image of another size has to stop
    // the test before the files are tried.
    ASSERT_EQ(image.size(), 0x2F31u);
    // Without the start argument, a file based at 2F000 would aim its first byte at 2F000, far
    // outside the 4000-byte unit. The special lines come from header, start and end records, and
    // stand between the description and the completion line.
    const FixtureLoad cases[] = {
        {"objcopy.hex", "", 0, ""},
        {"objcopy_segment.hex", ",2F000", 0x2F000, "Start Address: 2000F000\n"},
        {"objcopy_linear.hex", ",1234F800", 0x1234F800, ""},
        {"srec_cat_segment.hex", ",1E000", 0x1E000, "Start Address: 0001E000\n"},
        {"srec_cat_linear.hex", ",7FFFF000", 0x7FFFF000, ""},
        {"objcopy.srec", "", 0, "Sign On: \"objcopy.srec\"\nProgram Entry: 000000\n"},
        {"objcopy_s3.srec", "", 0, "Sign On: \"objcopy_s3.srec\"\nProgram Entry: 000000\n"},
        {"srec_cat.s19", "", 0, "Sign On: \"http://srecord.sourceforge.net/\"\nProgram Entry: 000100\n"},
        {"srec_cat.s28", ",12345", 0x12345, "Sign On: \"http://srecord.sourceforge.net/\"\nProgram Entry: 012345\n"},
        {"srec_cat.s37", ",7F000000", 0x7F000000,
         "Sign On: \"http://srecord.sourceforge.net/\"\nProgram Entry: 7F000000\n"},
    };
    for (const FixtureLoad& c : cases) {
        SCOPED_TRACE(c.file);
        // The unit is 10CF bytes larger than the image, and the comparison of the whole memory
        // below covers that tail as well.
        LoadSession s(0x4000);
        ASSERT_EQ(s.load(fixture(c.file) + c.arguments), kDone) << s.term.screen;
        const bool hex = std::string(c.file).find(".hex") != std::string::npos;
        char description[96];
        std::snprintf(description, sizeof description, "%s-File Load of all bytes from offset %X to offset 0\n",
                      hex ? "Hex" : "S", c.base);
        EXPECT_EQ(s.term.screen,
                  crlf(description + std::string(c.special) + "Load Completed with no errors (2F31 Bytes Loaded)\n"));
        // The arguments after the image are its base in the file, the unit's size, then start,
        // length, target and width as in the load command. Start equals base here, so the whole
        // image is expected from 0.
        EXPECT_EQ(s.memory(), expected_unit(image, c.base, 0x4000, c.base, 0, 0, 1));
    }
}

// A data record and the end record after it, pushed by blank lines so that
// the 8192-byte piece ends at every place in and around them, the line end
// included: the record loads whole and the load ends at the end record. A
// record of one byte starts the file, which makes it a record file.
TEST(RecordLoad, RecordsCutAtEveryPlaceByAPieceEnd) {
    std::vector<uint8_t> data(16);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
    const struct {
        std::string first, records;
        const char* kind;
        std::string special;
    } formats[] = {
        {ihex(0x200, 0, {0x55}) + "\r\n", ihex(0x100, 0, data) + "\r\n" + kIhexEnd + "\r\n", "Hex", ""},
        {srec(1, 0x200, {0x55}) + "\r\n", srec(1, 0x100, data) + "\r\n" + srec(9, 0, {}) + "\r\n", "S",
         "Program Entry: 000000\n"},
    };
    Bytes expected(0x400, 0xFF);
    std::copy(data.begin(), data.end(), expected.begin() + 0x100);
    expected[0x200] = 0x55;
    TempDir dir{"zvl"};
    for (const auto& f : formats) {
        for (std::size_t at = 8192 - f.records.size() - 1; at <= 8192; ++at) {
            SCOPED_TRACE(std::string(f.kind) + " records at " + std::to_string(at));
            LoadSession s(0x400);
            const std::string file = f.first + std::string(at - f.first.size(), '\n') + f.records;
            ASSERT_EQ(s.load(dir.make("f", file)), kDone) << s.term.screen;
            EXPECT_EQ(s.term.screen, crlf(std::string(f.kind) + "-File Load of all bytes from offset 0 to offset 0\n" +
                                          f.special + "Load Completed with no errors (11 Bytes Loaded)\n"));
            EXPECT_EQ(s.memory(), expected);
        }
    }
}

TEST(RecordLoad, SrecCatDefaultsStopAtTheRecordCount) {
    const Bytes image = read_bytes(fixture("image.bin"));
    LoadSession s(0x4000);
    EXPECT_EQ(s.load(fixture("srec_cat_count.s19")), kFailed);
    EXPECT_EQ(s.term.screen, crlf("S-File Load of all bytes from offset 0 to offset 0\n"
                                  "Sign On: \"http://srecord.sourceforge.net/\"\n"
                                  "LOAD FAILURE: INVALID S RECORD TYPE: 05 (Line #380)\a\n"));
    // Every data record before it is in the unit.
    EXPECT_EQ(s.memory(), expected_unit(image, 0, 0x4000, 0, 0, 0, 1));
}

// Real files cut short anywhere fail on the line that was cut, with the
// lines before it loaded.
TEST(RecordLoad, TruncatedFilesFailOnTheLineCut) {
    const Bytes image = read_bytes(fixture("image.bin"));
    const Bytes hex = read_bytes(fixture("objcopy.hex"));
    const Bytes s19 = read_bytes(fixture("srec_cat.s19"));
    // Where line n (from 1) starts.
    auto line_start = [](const Bytes& file, int n) {
        std::size_t at = 0;
        for (int line = 1; line < n; ++line) at = std::find(file.begin() + at, file.end(), '\n') - file.begin() + 1;
        return at;
    };
    struct Case {
        const Bytes* file;
        int line;          // the line cut
        std::size_t keep;  // its characters kept
        const char* failure;
        uint32_t loaded;  // data bytes on the lines before it
    };
    const Case cases[] = {
        {&hex, 757, 0, "UNEXPECTED EOF ON Hex FILE", 0x2F31},
        {&hex, 100, 7, "BAD HEX DIGIT ON RECORD TYPE BYTE", 99 * 16},
        {&hex, 100, 20, "INVALID HEX DIGIT ON DATA BYTE 05", 99 * 16},
        {&hex, 100, 42, "BAD HEX DIGIT ON CHECKSUM BYTE", 99 * 16},
        {&hex, 2, 1, "BAD HEX DIGIT ON LENGTH", 16},
        {&s19, 380, 3, "BAD HEX DIGIT ON LENGTH", 0x2F31},
        {&s19, 200, 6, "BAD HEX DIGIT ON ADDRESS BYTES", 198 * 32},
        {&s19, 200, 73, "BAD HEX DIGIT ON CHECKSUM BYTE", 198 * 32},
    };
    TempDir dir{"zvl"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + " " + c.failure);
        const std::size_t cut = line_start(*c.file, c.line) + c.keep;
        LoadSession s(0x4000);
        EXPECT_EQ(s.load(dir.make("cut", Bytes(c.file->begin(), c.file->begin() + cut))), kFailed);
        const std::string last = "LOAD FAILURE: " + std::string(c.failure) + " (Line #" + std::to_string(c.line) +
                                 ")\a\r\n";
        EXPECT_EQ(s.term.screen.substr(s.term.screen.size() - std::min(s.term.screen.size(), last.size())), last);
        EXPECT_EQ(s.memory(), expected_unit(image, 0, 0x4000, 0, c.loaded, 0, 1));
    }
}

TEST(RecordLoad, WindowsOverWholeFiles) {
    const Bytes image = read_bytes(fixture("image.bin"));
    struct Case {
        uint32_t size;
        uint32_t start, length, target, width;
    };
    const Case cases[] = {
        {0x2000, 0, 0x2000, 0, 1},      {0x2000, 0x1001, 0x10, 0x1FF0, 1},
        {0x10000, 0x7, 0, 0x8000, 2},   {0x2000, 0x1, 0x11, 0x3, 2},
        {0x10000, 0x2, 0, 0x100, 4},    {0x1000, 0x11, 0x333, 0x10, 3},
        {0x400, 0x5, 0, 0, 0x0C},       {0x10000, 0, 0, 0, 5},
        {0x10000, 0x123, 3, 0, 0x1000},
    };
    for (const char* file : {"objcopy.hex", "srec_cat.s37", "srec_cat.s28"}) {
        const uint32_t base = std::string(file) == "srec_cat.s37"   ? 0x7F000000
                              : std::string(file) == "srec_cat.s28" ? 0x12345
                                                                    : 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + " start " + std::to_string(c.start) + " width " + std::to_string(c.width));
            LoadSession s(c.size);
            char arguments[96];
            std::snprintf(arguments, sizeof arguments, ",%X,%X,%X,%X", base + c.start, c.length, c.target, c.width);
            ASSERT_EQ(s.load(fixture(file) + arguments), kDone) << s.term.screen;
            EXPECT_EQ(s.memory(), expected_unit(image, base, c.size, base + c.start, c.length, c.target, c.width));
        }
    }
}

TEST(RecordLoad, SplitAtFFFFAndBothBases) {
    TempDir dir{"zvl"};
    // Linear 0001 and segment 1000 add up to a base of 20000; under the
    // segment base the record at FFF8 wraps to the front of the segment.
    const std::string file = ihex(0, 4, {0x00, 0x01}) + "\n" + ihex(0, 2, {0x10, 0x00}) + "\n" +
                             ihex_data(0xFFF8, 16, 0x40) + "\n" + ihex_data(0x0010, 2, 0x80) + "\n" + kIhexEnd + "\n";
    LoadSession s;
    ASSERT_EQ(s.load(dir.make("a.hex", file) + ",20000"), kDone) << s.term.screen;
    EXPECT_EQ(s.term.screen, crlf("Hex-File Load of all bytes from offset 20000 to offset 0\n"
                                  "Load Completed with no errors (12 Bytes Loaded)\n"));
    const Bytes memory = s.memory();
    EXPECT_EQ(Bytes(memory.begin() + 0xFFF8, memory.end()), (Bytes{0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47}));
    EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 0x12),
              (Bytes{0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                     0x80, 0x81}));
}

TEST(RecordLoad, LoadOutsideTheDeviceKeepsWhatCameBefore) {
    TempDir dir{"zvl"};
    LoadSession s(0x2000);
    // Records past a window that fits pass, wherever they lie.
    const std::string beyond = ihex_data(0x1FF0, 16, 1) + "\n" + ihex(0, 4, {0x12, 0x34}) + "\n" +
                               ihex_data(0xFF00, 255) + "\n" + kIhexEnd + "\n";
    ASSERT_EQ(s.load(dir.make("w.hex", beyond) + ",0,2000"), kDone) << s.term.screen;
    EXPECT_EQ(s.memory(0x1FF0, 16)[15], 16);

    LoadSession t(0x2000);
    const std::string crossing = ihex_data(0x1000, 16, 1) + "\n" + ihex_data(0x1FF8, 16, 0x20) + "\n" + kIhexEnd + "\n";
    EXPECT_EQ(t.load(dir.make("c.hex", crossing)), kFailed);
    EXPECT_EQ(t.term.screen, crlf("Hex-File Load of all bytes from offset 0 to offset 0\n"
                                  "LOAD ATTEMPTED OUTSIDE OF EMULATED DEVICE (Line #2)\a\n"));
    EXPECT_EQ(t.memory(0x1000, 16), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(t.memory(0x1FF8, 8), Bytes(8, 0xFF));  // the crossing record places nothing
    // With a target the record fits under no window but the device.
    LoadSession u(0x2000);
    EXPECT_EQ(u.load(dir.make("t.hex", ihex_data(0, 16) + "\n" + kIhexEnd) + ",0,0,1FF8"), kFailed);
    EXPECT_NE(u.term.screen.find("OUTSIDE OF EMULATED DEVICE (Line #1)"), std::string::npos);
}

// Every record type of both formats as L takes it: each type record stands
// first, then a data record placing CC at 0030 and an end record.
struct TypeCase {
    int type;
    std::string record;
    std::string shown;      // the lines after the description
    int cc_at;              // where CC lands, -1: nowhere
    bool bb_at_20 = false;  // the type record is data of its own: BB at 0020
};

void load_each(const char* kind, const std::vector<TypeCase>& cases, const std::string& rest) {
    TempDir dir{"zvl"};
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(std::string(kind) + " type " + std::to_string(c.type));
        LoadSession s;
        const int result = s.load(dir.make("f", c.record + "\n" + rest));
        EXPECT_EQ(result, c.shown.find("\a") == std::string::npos ? kDone : kFailed);
        EXPECT_EQ(s.term.screen,
                  crlf(std::string(kind) + "-File Load of all bytes from offset 0 to offset 0\n" + c.shown));
        Bytes want(0x10000, 0xFF);
        if (c.bb_at_20) want[0x20] = 0xBB;
        if (c.cc_at >= 0) want[static_cast<std::size_t>(c.cc_at)] = 0xCC;
        EXPECT_EQ(s.memory(), want);
    }
}

TEST(RecordLoad, EveryIntelHexRecordType) {
    std::vector<TypeCase> cases = {
        {0x00, ihex(0x20, 0, {0xBB}), "Load Completed with no errors (2 Bytes Loaded)\n", 0x30, true},
        {0x01, kIhexEnd,
         "Load Completed with no errors (0 Bytes Loaded)\n"
         "WARNING: MORE DATA EXISTS IN Hex FILE FOLLOWING EOF  RECORD (Line #1) IGNORED\n",
         -1},
        {0x02, ihex(0, 2, {0x00, 0x01}), "Load Completed with no errors (1 Bytes Loaded)\n", 0x40},
        {0x03, ihex(0, 3, {0x12, 0x34, 0x56, 0x78}),
         "Start Address: 12345678\nLoad Completed with no errors (1 Bytes Loaded)\n", 0x30},
        {0x04, ihex(0, 4, {0x00, 0x01}), "LOAD ATTEMPTED OUTSIDE OF EMULATED DEVICE (Line #2)\a\n", -1},
        {0x05, ihex(0, 5, {0x12, 0x34, 0x56, 0x78}), "Load Completed with no errors (1 Bytes Loaded)\n", 0x30},
    };
    for (int type = 0x06; type <= 0xFF; ++type) {
        char failure[64];
        std::snprintf(failure, sizeof failure, "LOAD FAILURE: INVALID HEX RECORD TYPE: %02X (Line #1)\a\n", type);
        cases.push_back({type, ihex(0, static_cast<uint8_t>(type), {1, 2}), failure, -1});
    }
    load_each("Hex", cases, ihex(0x30, 0, {0xCC}) + "\n" + kIhexEnd + "\n");
}

TEST(RecordLoad, EverySRecordType) {
    std::vector<TypeCase> cases = {
        {0x0, srec(0, 0, {'H', 'D', 'R'}),
         "Sign On: \"HDR\"\nProgram Entry: 000000\nLoad Completed with no errors (1 Bytes Loaded)\n", 0x30},
        {0x1, srec(1, 0x20, {0xBB}), "Program Entry: 000000\nLoad Completed with no errors (2 Bytes Loaded)\n", 0x30,
         true},
        {0x2, srec(2, 0x20, {0xBB}), "Program Entry: 000000\nLoad Completed with no errors (2 Bytes Loaded)\n", 0x30,
         true},
        {0x3, srec(3, 0x20, {0xBB}), "Program Entry: 000000\nLoad Completed with no errors (2 Bytes Loaded)\n", 0x30,
         true},
        {0x7, srec(7, 0x12345678, {}),
         "Program Entry: 12345678\nLoad Completed with no errors (0 Bytes Loaded)\n"
         "WARNING: MORE DATA EXISTS IN S FILE FOLLOWING EOF  RECORD (Line #1) IGNORED\n",
         -1},
        {0x8, srec(8, 0x123456, {}),
         "Program Entry: 123456\nLoad Completed with no errors (0 Bytes Loaded)\n"
         "WARNING: MORE DATA EXISTS IN S FILE FOLLOWING EOF  RECORD (Line #1) IGNORED\n",
         -1},
        {0x9, srec(9, 0x1234, {}),
         "Program Entry: 001234\nLoad Completed with no errors (0 Bytes Loaded)\n"
         "WARNING: MORE DATA EXISTS IN S FILE FOLLOWING EOF  RECORD (Line #1) IGNORED\n",
         -1},
    };
    for (int type : {0x4, 0x5, 0x6, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF}) {
        char failure[64];
        std::snprintf(failure, sizeof failure, "LOAD FAILURE: INVALID S RECORD TYPE: %02X (Line #1)\a\n", type);
        cases.push_back({type, srec(type, 0, {}), failure, -1});
    }
    load_each("S", cases, srec(1, 0x30, {0xCC}) + "\n" + srec(9, 0, {}) + "\n");
}

TEST(RecordLoad, EndsOfALoad) {
    struct Case {
        const char* name;
        std::string file;
        int result;
        std::string after_description;
    };
    const Case cases[] = {
        {"no end record", ihex_data(0, 4) + "\n\n\n" + ihex_data(4, 4) + "\n", kFailed,
         "LOAD FAILURE: UNEXPECTED EOF ON Hex FILE (Line #3)\a\n"},
        {"bad record", ihex_data(0, 4) + "\n:010000000000\n" + kIhexEnd, kFailed,
         "LOAD FAILURE: CHECKSUM MISMATCH (Line #2)\a\n"},
        {"type 06 during the load", ihex_data(0, 4) + "\n" + ihex(0, 6, {}) + "\n" + kIhexEnd, kFailed,
         "LOAD FAILURE: INVALID HEX RECORD TYPE: 06 (Line #2)\a\n"},
        {"text after the end", ihex_data(0, 4) + " " + kIhexEnd + "\r\n:junk\r\n", kDone,
         "Load Completed with no errors (4 Bytes Loaded)\n"
         "WARNING: MORE DATA EXISTS IN Hex FILE FOLLOWING EOF  RECORD (Line #2) IGNORED\n"},
        {"Ctrl-Z after the end", ihex_data(0, 4) + "\r\n" + kIhexEnd + "\r\n\x1A:junk", kDone,
         "Load Completed with no errors (4 Bytes Loaded)\n"},
        {"start address", ihex(0, 3, {0x12, 0x34, 0xAB, 0xCD}) + "\n" + kIhexEnd, kDone,
         "Start Address: 1234ABCD\nLoad Completed with no errors (0 Bytes Loaded)\n"},
        {"S-records", srec(0, 0, {'H', 'D', 'R'}) + "\n" + srec(1, 0, {1, 2}) + "\n" + srec(9, 0, {}) + "\nS5", kDone,
         "Sign On: \"HDR\"\nProgram Entry: 000000\nLoad Completed with no errors (2 Bytes Loaded)\n"
         "WARNING: MORE DATA EXISTS IN S FILE FOLLOWING EOF  RECORD (Line #3) IGNORED\n"},
    };
    TempDir dir{"zvl"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadSession s;
        EXPECT_EQ(s.load(dir.make("f", c.file)), c.result);
        const std::string kind = c.file[0] == ':' ? "Hex" : "S";
        EXPECT_EQ(s.term.screen,
                  crlf(kind + "-File Load of all bytes from offset 0 to offset 0\n" + c.after_description));
    }
}

// Line numbers do not wrap at 65536 lines.
TEST(RecordLoad, FailureLineBeyond65535) {
    TempDir dir{"zvl"};
    std::string file;
    for (int i = 0; i < 70000; ++i) file += ":0000000000\n";
    file += ":00000001FE\n";
    LoadSession s;
    EXPECT_EQ(s.load(dir.make("many.hex", file)), kFailed);
    EXPECT_EQ(s.term.screen, crlf("Hex-File Load of all bytes from offset 0 to offset 0\n"
                                  "LOAD FAILURE: CHECKSUM MISMATCH (Line #70001)\a\n"));
}

// The Ctrl-C found at the tenth record cancels the load. In a script the
// block gathered so far is still written (A0 bytes); on a terminal it is
// left unwritten, so nothing of the file reaches the unit. Neither keeps
// load defaults.
TEST(RecordLoad, CancelAtTheTenthRecord) {
    TempDir dir{"zvl"};
    std::string file;
    for (int i = 0; i < 25; ++i) file += ihex_data(static_cast<uint16_t>(i * 16), 16, static_cast<uint8_t>(i)) + "\n";
    file += kIhexEnd;
    const struct {
        bool scripted;
        const char* loaded;
        Bytes at_9f;  // the last byte of the tenth record and the one after
    } rows[] = {{true, "A0", {9 + 15, 0xFF}}, {false, "0", {0xFF, 0xFF}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scripted ? "scripted" : "terminal");
        LoadSession s;
        s.term.scripted = row.scripted;
        s.term.ended_when_empty = row.scripted;
        s.term.type("\x03");
        EXPECT_EQ(s.load(dir.make("long.hex", file) + ",0"), kFailed);
        EXPECT_EQ(s.term.screen, crlf(std::string("Hex-File Load of all bytes from offset 0 to offset 0\n[CANCELLED]\n"
                                                  "Load Incomplete ") +
                                      row.loaded + " bytes loaded with #0 corrected RAM write error(s)\n"));
        EXPECT_EQ(s.memory(0x9F, 2), row.at_9f);
        if (!row.scripted) {
            EXPECT_EQ(s.memory(), Bytes(0x10000, 0xFF));
        }
        EXPECT_EQ(s.unit->record.load_file[0], 0);
    }
}

// On a terminal a buffered block polls as it is written. Ctrl-C typed in
// the middle of the second of three blocks stops the load there: the count
// is of the first block alone (1FF0 bytes, 511 records), the second is
// written up to the poll that found the key, the third not at all. A
// 2764's block, written in eight copies, is cut in its first copy.
TEST(RecordLoad, CancelInABlockOnATerminal) {
    TempDir dir{"zvl"};
    std::string file;
    for (int i = 0; i < 0x600; ++i)
        file += ihex_data(static_cast<uint16_t>(i * 16), 16, static_cast<uint8_t>(i)) + "\n";
    file += kIhexEnd;
    const std::string path = dir.make("blocks.hex", file);
    const struct {
        uint32_t size;
        uint32_t at_wait;  // the driver's wait at which the key comes
        const char* loaded;
        uint32_t written;  // bytes from 0000 on that the unit holds
    } rows[] = {
        // A byte written is 8 waits, one read back 4: the first block is
        // about 98,100 waits, then the key 2,500 bytes into the second.
        {0x10000, 118000, "1FF0", 0x1FF0 + 3072},
        {0x2000, 100, "0", 1024},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        LoadSession s(row.size);
        s.term.scripted = false;
        s.term.ended_when_empty = false;
        testing::CtrlCWhileWriting ctrl_c(s.term, row.at_wait);
        s.driver.set_wait_observer(&ctrl_c);
        EXPECT_EQ(s.load(path + (row.size == 0x2000 ? ",0,2000" : "")), kFailed);
        EXPECT_EQ(s.term.screen, crlf("Hex-File Load of " + std::string(row.size == 0x2000 ? "2000" : "all") +
                                      " bytes from offset 0 to offset 0\n[CANCELLED]\nLoad Incomplete " + row.loaded +
                                      " bytes loaded with #0 corrected RAM write error(s)\n"));
        Bytes expected(row.size, 0xFF);
        for (uint32_t a = 0; a < row.written; ++a) expected[a] = static_cast<uint8_t>(a / 16 + a % 16);
        EXPECT_EQ(s.memory(), expected);
        EXPECT_EQ(s.unit->record.load_file[0], 0);
    }
}

// The end record completes the load; the look for more after it reads
// what the buffer holds and one more piece without polling, so a small
// file's Ctrl-C stays for the next line. A longer rest (a full second
// piece) polls before each further piece, and a Ctrl-C there ends the look
// quietly: taken, not shown, not counted as a cancel, and the load is kept
// as the defaults.
TEST(RecordLoad, TheLookAfterTheEndRecord) {
    TempDir dir{"zvl"};
    const std::string records = ihex_data(0, 4) + "\r\n" + kIhexEnd + "\r\n";
    const struct {
        std::size_t rest;  // blanks after the end record
        bool polled;
    } rows[] = {{0, false},
                {2 * kLoadBufferSize - records.size() - 1, false},
                {2 * kLoadBufferSize - records.size(), true},  // the second piece fills the buffer
                {3 * kLoadBufferSize, true}};
    for (const auto& row : rows) {
        for (const bool scripted : {true, false}) {
            SCOPED_TRACE(std::to_string(row.rest) + (scripted ? " scripted" : " on a terminal"));
            const std::string path = dir.make("f.hex", records + std::string(row.rest, ' '));
            LoadSession s;
            s.term.scripted = scripted;
            s.term.ended_when_empty = false;
            s.term.type("\x03");
            EXPECT_EQ(s.load(path), kDone);
            EXPECT_EQ(s.term.screen, crlf("Hex-File Load of all bytes from offset 0 to offset 0\n"
                                          "Load Completed with no errors (4 Bytes Loaded)\n"));
            EXPECT_EQ(s.term.keys.empty(), row.polled);
            EXPECT_EQ(s.term.peeks + s.term.polls > 0, row.polled);
            EXPECT_EQ(s.console.cancels, 0u);
            EXPECT_EQ(std::string(s.unit->record.load_file), path);
        }
    }
}

TEST(RecordLoad, FaultyMemory) {
    TempDir dir{"zvl"};
    std::string file;
    for (int i = 0; i < 0x40; ++i) file += ihex_data(static_cast<uint16_t>(0x1200 + i * 16), 16) + "\n";
    file += kIhexEnd;
    const std::string path = dir.make("f.hex", file);

    LoadSession flaky(0x10000, "flaky@P1U0:1234:3");
    EXPECT_EQ(flaky.load(path), kDone);
    EXPECT_EQ(flaky.term.screen, crlf("Hex-File Load of all bytes from offset 0 to offset 0\n"
                                      "Load Completed with #1 corrected RAM write error(s) (400 Bytes Loaded)\n"));
    EXPECT_EQ(flaky.memory(0x1234, 1)[0], 4);

    LoadSession stuck(0x10000, "stuck@P1U0:1234");
    EXPECT_EQ(stuck.load(path), kFailed);
    EXPECT_EQ(stuck.term.screen, crlf("Hex-File Load of all bytes from offset 0 to offset 0\n"
                                      "UNCORRECTABLE ERROR WRITING EMULATOR RAM AT LOCATION 1234\a\n"));
    // The block was written once in full.
    EXPECT_EQ(stuck.memory(0x1233, 3), (Bytes{3, 0xFF, 5}));
}

// Corrections made by separate writes add up: a flaky byte in each of two
// write blocks counts twice, in a record file's buffered writes and in a
// binary file's pieces alike.
TEST(RecordLoad, CorrectionsOfSeparateWritesAddUp) {
    TempDir dir{"zvl"};
    std::string hex;
    for (int i = 0; i < 0x600; ++i) hex += ihex_data(static_cast<uint16_t>(i * 16), 16, static_cast<uint8_t>(i)) + "\n";
    hex += kIhexEnd;
    Bytes binary(0x6000);
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::string completed = "Load Completed with #2 corrected RAM write error(s) (6000 Bytes Loaded)\n";
    const struct {
        std::string path;
        std::string screen;
    } rows[] = {
        {dir.make("f.hex", hex), "Hex-File Load of all bytes from offset 0 to offset 0\n" + completed},
        {dir.make("f.bin", binary), "Binary-File Load of 6000 bytes from offset 0 to offset 0\n" + completed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        LoadSession s(0x10000, "flaky@P1U0:0100:3,flaky@P1U0:5100:3");
        EXPECT_EQ(s.load(row.path), kDone);
        EXPECT_EQ(s.term.screen, crlf(row.screen));
    }
}

// The two counts of the load lines are types of their own: given in the
// other order, or as bare numbers, they do not compile.
static_assert(
    std::is_invocable_v<decltype(&print_load_completed), interp::Interpreter&, driver::CorrectedCount, BytesLoaded>);
static_assert(
    !std::is_invocable_v<decltype(&print_load_completed), interp::Interpreter&, BytesLoaded, driver::CorrectedCount>);
static_assert(
    std::is_invocable_v<decltype(&print_load_incomplete), interp::Interpreter&, BytesLoaded, driver::CorrectedCount>);
static_assert(
    !std::is_invocable_v<decltype(&print_load_incomplete), interp::Interpreter&, driver::CorrectedCount, BytesLoaded>);
static_assert(!std::is_convertible_v<uint32_t, BytesLoaded> &&
              !std::is_convertible_v<uint32_t, driver::CorrectedCount>);

}  // namespace
}  // namespace zv::load
