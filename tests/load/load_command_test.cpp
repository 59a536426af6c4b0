// The L command: its arguments and defaults, the checks against device and
// file, format recognition, and the binary loader over files longer than
// the load buffer.
#include "load/load_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/driver.h"
#include "load/binary_load.h"
#include "load/load_buffer.h"
#include "load/load_messages.h"
#include "load/load_session.h"
#include "load/record_files.h"
#include "platform/files.h"

namespace zv::load {
namespace {

using test_support::TempDir;
using testing::Bytes;
using testing::crlf;
using testing::expected_unit;
using testing::ihex_data;
using testing::kDone;
using testing::kFailed;
using testing::kIhexEnd;
using testing::LoadSession;

Bytes counting_file(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
}

std::string hex(uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "%llX", static_cast<unsigned long long>(v));
    return s;
}

TEST(Load, OrdinalSuffixes) {
    const std::pair<uint32_t, const char*> cases[] = {
        {1, "st"},  {2, "nd"},  {3, "rd"},   {4, "th"},   {11, "th"},  {12, "th"},   {13, "th"},
        {21, "st"}, {22, "nd"}, {101, "st"}, {111, "th"}, {112, "th"}, {1003, "rd"}, {65535, "th"},
    };
    for (const auto& [n, suffix] : cases) EXPECT_STREQ(ordinal_suffix(n), suffix) << n;
}

// Every n-th byte of a file much longer than the buffer, for widths that
// divide 8192, that do not, and that are as long as a buffer or longer.
TEST(Load, BinaryWindowsOverLongFiles) {
    TempDir dir{"zvl"};
    const Bytes file = counting_file(100001);
    const std::string path = dir.make("long.bin", file);
    struct Case {
        uint32_t size, start, length, target, width;
    };
    const Case cases[] = {
        {0x10000, 0, 0x10000, 0, 1},
        {0x10000, 0x1FFF, 0, 0x100, 2},
        {0x8000, 0x3, 0x7FF0, 0x10, 3},
        {0x10000, 0x1, 0, 0, 4},
        {0x10000, 0x7, 0x3000, 0x8000, 7},
        {0x2000, 0x9, 0x1000, 0, 0x18},
        {0x400, 0, 0, 0, 0x1FFF},
        {0x400, 0x10, 0, 0x3F0, 0x2000},
        {0x400, 0x2001, 0, 0, 0x2001},
        {0x400, 0, 0, 0, 0x7531},
        {0x400, 0x100, 0, 0, 0xFFFF},
        {0x400, 0x186A0, 0, 0x3FF, 1},
        // The gap after a piece's last byte is one piece long, one byte
        // shorter and one longer; after a first piece cut short by the
        // start; and two pieces long after a start that was sought.
        {0x400, 0, 0, 0, 0x4000},
        {0x400, 0, 0, 0, 0x3FFF},
        {0x400, 0, 0, 0, 0x4001},
        {0x400, 0x1000, 0, 0, 0x3000},
        {0x400, 0x1000, 0, 0, 0x2FFF},
        {0x400, 0x1000, 0, 0, 0x3001},
        {0x400, 0x2000, 0, 0, 0x6000},
        {0x400, 0x2001, 0, 0, 0x6000},
        // A start on the first piece's last byte, on the next piece's
        // first, one after.
        {0x2000, 0x1FFF, 0x2000, 0, 1},
        {0x2000, 0x2000, 0x2000, 0, 1},
        {0x2000, 0x2001, 0x2000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + hex(c.start) + " length " + hex(c.length) + " width " + hex(c.width));
        LoadSession s(c.size);
        ASSERT_EQ(s.load(path + "," + hex(c.start) + "," + hex(c.length) + "," + hex(c.target) + "," + hex(c.width)),
                  kDone)
            << s.term.screen;
        const uint64_t loaded = c.length != 0 ? c.length : (file.size() - c.start + c.width - 1) / c.width;
        EXPECT_NE(s.term.screen.find("Load Completed with no errors (" + hex(loaded) + " Bytes Loaded)"),
                  std::string::npos)
            << s.term.screen;
        EXPECT_EQ(s.memory(), expected_unit(file, 0, c.size, c.start, c.length, c.target, c.width));
    }
}

// Files and windows that end at a piece's end, one byte before it and one
// after, whole or every n-th byte, from the front or one byte on: every
// byte arrives, and the load ends with the last, not early.
TEST(Load, BinaryFilesEndingAtPieceEnds) {
    TempDir dir{"zvl"};
    for (std::size_t size : {0x1FFFu, 0x2000u, 0x2001u, 0x3FFFu, 0x4000u, 0x4001u}) {
        const Bytes file = counting_file(size);
        const std::string path = dir.make("f.bin", file);
        for (uint32_t width : {1u, 2u, 3u, 0x2000u, 0x2001u}) {
            for (uint32_t start : {0u, 1u}) {
                SCOPED_TRACE("size " + hex(size) + " width " + hex(width) + " start " + hex(start));
                LoadSession s;
                ASSERT_EQ(s.load(path + "," + hex(start) + ",0,0," + hex(width)), kDone) << s.term.screen;
                EXPECT_EQ(s.memory(), expected_unit(file, 0, 0x10000, start, 0, 0, width));
            }
        }
    }
    // A window whose last byte is a piece's last, or the next piece's first.
    const Bytes file = counting_file(0x5000);
    const std::string path = dir.make("w.bin", file);
    for (uint32_t length : {0x1FFFu, 0x2000u, 0x2001u}) {
        SCOPED_TRACE(hex(length));
        LoadSession s;
        ASSERT_EQ(s.load(path + ",0," + hex(length)), kDone) << s.term.screen;
        EXPECT_EQ(s.memory(), expected_unit(file, 0, 0x10000, 0, length, 0, 1));
    }
}

TEST(Load, DescriptionAndEveryOtherByte) {
    TempDir dir{"zvl"};
    LoadSession s;
    ASSERT_EQ(s.load(dir.make("ten.bin", std::string("0123456789")) + ",1,0,20,2"), kDone);
    EXPECT_EQ(s.term.screen, crlf("Binary-File Load of 5 bytes from every 2nd byte at offset 1 to offset 20\n"
                                  "Load Completed with no errors (5 Bytes Loaded)\n"));
    EXPECT_EQ(s.memory(0x1F, 7), testing::bytes_of("\xFF"
                                                   "13579\xFF"));
}

TEST(Load, ArgumentAndFileChecks) {
    TempDir dir{"zvl"};
    const std::string small = dir.make("s.bin", counting_file(0x100));
    const std::string big = dir.make("b.bin", counting_file(0x2001));
    dir.make("empty", std::string());
    struct Case {
        std::string arguments;
        uint32_t size;
        int result;
        std::string screen;  // from the start; a completed load only its first line
    };
    const std::string near = "COMMAND ERROR NEAR \"";
    const Case cases[] = {
        {",100", 0x2000, kFailed, "LOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\n"},
        {small + ",0,0,2000", 0x2000, kFailed, near + "2000\"\nINVALID TARGET ADDRESS ARGUMENT\a\n"},
        {small + ",0,1,1FFF", 0x2000, kDone, "Binary-File Load of 1 bytes from offset 0 to offset 1FFF\n"},
        {small + ",0,2,1FFF", 0x2000, kFailed, near + "2\"\nINVALID LENGTH ARGUMENT\a\n"},
        {small + ",0,FFFFFFFF,100", 0x10000, kFailed, near + "FFFFFFFF\"\nINVALID LENGTH ARGUMENT\a\n"},
        {small + ",,,,10000", 0x2000, kFailed, near + "10000\"\nINVALID WIDTH ARGUMENT\a\n"},
        {(dir / "none"), 0x2000, kFailed,
         near + (dir / "none") + "\"\nCAN'T OPEN LOAD FILE (No such file or directory)\a\n"},
        {(dir / ""), 0x2000, kFailed, near + (dir / "") + "\"\nCAN'T OPEN LOAD FILE (Is a directory)\a\n"},
        {(dir / "empty"), 0x2000, kFailed, near + (dir / "empty") + "\"\nLOAD FILE IS EMPTY\a\n"},
        {small + ",100", 0x2000, kFailed, near + "100\"\nINVALID START ARGUMENT\a\n"},
        {small + ",FF", 0x2000, kDone, "Binary-File Load of 1 bytes from offset FF to offset 0\n"},
        {big, 0x2000, kFailed, "LOAD FILE IS TOO BIG\a\n"},
        {big + ",1", 0x2000, kDone, "Binary-File Load of 2000 bytes from offset 1 to offset 0\n"},
        {big + ",0,2000", 0x2000, kDone, "Binary-File Load of 2000 bytes from offset 0 to offset 0\n"},
        {big + ",0,0,1", 0x2000, kFailed, "LOAD FILE IS TOO BIG\a\n"},
        {small + ",0,81,,2", 0x2000, kFailed, near + "81\"\nINVALID LENGTH ARGUMENT\a\n"},
        {small + ",0,80,,2", 0x2000, kDone,
         "Binary-File Load of 80 bytes from every 2nd byte at offset 0 to offset 0\n"},
        // Start, length and width whose last byte lies past what 32 bits hold.
        {small + ",FF,10000,0,FFFF", 0x10000, kFailed, near + "10000\"\nINVALID LENGTH ARGUMENT\a\n"},
        {small + ",FFFFFFFF", 0x2000, kFailed, near + "FFFFFFFF\"\nINVALID START ARGUMENT\a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        LoadSession s(c.size);
        EXPECT_EQ(s.load(c.arguments), c.result);
        const std::string screen = crlf(c.screen);
        EXPECT_EQ(s.term.screen.substr(0, screen.size()), screen);
        if (c.result == kFailed) {
            EXPECT_EQ(s.term.screen, screen);
            EXPECT_EQ(s.unit->record.load_file[0], 0);
        }
    }
}

TEST(Load, DamagedFirstRecordsLoadAsBinary) {
    TempDir dir{"zvl"};
    for (const std::string& text : {std::string(":10000000damaged\n") + kIhexEnd, std::string("s1030000FC\ns9030000FC"),
                                    std::string("S") + std::string(9000, '1')}) {
        SCOPED_TRACE(text.substr(0, 20));
        LoadSession s;
        ASSERT_EQ(s.load(dir.make("f", text)), kDone) << s.term.screen;
        EXPECT_EQ(s.term.screen.substr(0, 16), "Binary-File Load");
        EXPECT_EQ(s.memory(0, static_cast<uint32_t>(text.size())), testing::bytes_of(text));
    }
    // A type the loop refuses still makes the file a record file.
    LoadSession s;
    EXPECT_EQ(s.load(dir.make("t.hex", ":00000006FA\n" + kIhexEnd)), kFailed);
    EXPECT_EQ(s.term.screen, crlf("Hex-File Load of all bytes from offset 0 to offset 0\n"
                                  "LOAD FAILURE: INVALID HEX RECORD TYPE: 06 (Line #1)\a\n"));
}

TEST(Load, DefaultsKeptAndRepeated) {
    TempDir dir{"zvl"};
    const std::string path = dir.make("d.bin", counting_file(0x40));
    LoadSession s(0x2000);
    EXPECT_EQ(s.load(""), kFailed);
    EXPECT_EQ(s.term.screen, crlf("LOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\n"));

    ASSERT_EQ(s.load(path + ",3,10,1000,0"), kDone);
    EXPECT_EQ(std::string(s.unit->record.load_file), path);
    EXPECT_EQ(s.unit->record.load_start, 3u);
    EXPECT_EQ(s.unit->record.load_length, 0x10u);
    EXPECT_EQ(s.unit->record.load_target, 0x1000u);
    EXPECT_EQ(s.unit->record.load_width, 0u);  // 0 stays 0

    // L alone repeats the load, says so, and stores nothing.
    s.driver.block_write(s.config.units[0].open.Handle, 0x1000, Bytes(16, 0).data(), 16);
    s.unit->record.load_width = 2;
    ASSERT_EQ(s.load(""), kDone);
    EXPECT_EQ(s.term.screen, crlf("Using: " + path +
                                  ",3,10,1000,2\n"
                                  "Binary-File Load of 10 bytes from every 2nd byte at offset 3 to offset 1000\n"
                                  "Load Completed with no errors (10 Bytes Loaded)\n"));
    EXPECT_EQ(s.memory(), expected_unit(counting_file(0x40), 0, 0x2000, 3, 0x10, 0x1000, 2));

    // Errors from the defaults carry no marker, and change nothing.
    s.unit->record.load_target = 0x2000;
    EXPECT_EQ(s.load(""), kFailed);
    EXPECT_EQ(s.term.screen, crlf("Using: " + path + ",3,10,2000,2\nINVALID TARGET ADDRESS ARGUMENT\a\n"));
    EXPECT_EQ(s.unit->record.load_target, 0x2000u);

    // A failed load with arguments keeps the old defaults.
    EXPECT_EQ(s.load(path + ",40"), kFailed);
    EXPECT_EQ(s.unit->record.load_start, 3u);

    // A name too long for the record is not kept cut short.
    const std::string longer = dir.make(std::string(70, 'n'), counting_file(4));
    ASSERT_EQ(s.load(longer), kDone);
    EXPECT_EQ(s.unit->record.load_file[0], 0);
}

// Ctrl-C typed while the first piece is written: a script's is found
// before the second piece, and the first stays written whole. On a
// terminal it is found 1 KB into the first piece, of which that much stays
// written; the count is of whole pieces only.
TEST(Load, BinaryCancelKeepsWhatWasWritten) {
    TempDir dir{"zvl"};
    const Bytes file = counting_file(0x5000);
    for (const bool scripted : {true, false}) {
        SCOPED_TRACE(scripted ? "scripted" : "on a terminal");
        LoadSession s;
        s.term.scripted = scripted;
        s.term.ended_when_empty = false;
        testing::CtrlCWhileWriting ctrl_c(s.term);
        s.driver.set_wait_observer(&ctrl_c);
        EXPECT_EQ(s.load(dir.make("c.bin", file) + ",0,0,0,0"), kFailed);
        EXPECT_EQ(s.term.screen,
                  crlf("Binary-File Load of 5000 bytes from offset 0 to offset 0\n[CANCELLED]\n"
                       "Load Incomplete " +
                       std::string(scripted ? "2000" : "0") + " bytes loaded with #0 corrected RAM write error(s)\n"));
        EXPECT_EQ(s.memory(), expected_unit(file, 0, 0x10000, 0, scripted ? 0x2000 : 0x400, 0, 1));
        EXPECT_EQ(s.unit->record.load_file[0], 0);
    }
}

TEST(Load, BinaryFileEndingEarly) {
    // The file is shorter than its length said when it was opened.
    const Bytes file = counting_file(0x3000);
    MemorySource source(file.data(), file.size());
    LoadBuffer buffer;
    reset(buffer, source);
    refill(buffer);
    LoadSession s;
    s.parse("", kLoadCommand.spec);
    interp::CommandContext ctx = s.context(s.unit);
    LoadTally tally;
    UnitSink unit(ctx.memory());
    EXPECT_EQ(binary_load(ctx, unit, buffer, LoadParams{0x10, 0x4000, 0, 1}, tally), LoadOutcome::kFailed);
    EXPECT_EQ(s.term.screen, crlf("Binary-File Load of 4000 bytes from offset 10 to offset 0\n"
                                  "Load Incomplete 2FF0 bytes loaded with #0 corrected RAM write error(s)\n"
                                  "UNEXPECTED EOF ON Binary FILE\n"));
}

// A stream (a pipe, a device) is read once and its bytes chosen as they go
// by: at every start, width and end around a piece boundary, in whole
// pieces and in short reads, every chosen byte is kept and none else, up to
// the end or the cap.
TEST(Load, StreamsChooseTheirBytesAcrossPieces) {
    LoadSession s;
    s.parse("", kLoadCommand.spec);
    interp::CommandContext ctx = s.context(s.unit);
    for (std::size_t size : {0x1FFFu, 0x2000u, 0x2001u, 0x4000u, 0x4001u}) {
        const Bytes file = counting_file(size);
        for (uint32_t width : {1u, 2u, 0x2000u, 0x2001u}) {
            for (uint64_t start : {0u, 1u, 0x1FFFu, 0x2000u}) {
                for (uint64_t cap : {uint64_t{size - 1}, uint64_t{size}, uint64_t{1} << 40}) {
                    for (std::size_t piece : {0u, 1000u}) {
                        SCOPED_TRACE("size " + hex(size) + " width " + hex(width) + " start " + hex(start) + " cap " +
                                     hex(cap) + " piece " + hex(piece));
                        MemorySource source(file.data(), file.size(), piece);
                        LoadBuffer buffer;
                        reset(buffer, source);
                        refill(buffer);
                        std::vector<uint8_t> selected;
                        uint64_t length = 0;
                        ASSERT_EQ(read_stream(ctx, buffer, start, width, cap, selected, length),
                                  LoadOutcome::kCompleted);
                        const uint64_t end = std::min<uint64_t>(cap, size);
                        EXPECT_EQ(length, end);
                        Bytes expected;
                        for (uint64_t a = start; a < end; a += width) expected.push_back(file[a]);
                        EXPECT_EQ(selected, expected);
                    }
                }
            }
        }
    }
}

// A read that fails is reported as itself, with the system's reason,
// wherever it falls: in the first piece, in a binary file's later piece, in
// the middle of the records, and in the rest after the end record; so is a
// start past the first piece that the file cannot be placed at. What was
// loaded before it stays loaded.
TEST(Load, ReadErrorsAreNamed) {
    TempDir dir{"zvl"};
    std::string records;
    for (uint16_t a = 0; a < 0x3000; a += 0x10) records += ihex_data(a, 16, static_cast<uint8_t>(a >> 4)) + "\r\n";
    const std::string ended = ihex_data(0, 16) + "\r\n" + kIhexEnd + "\r\n" + std::string(0x3000, ' ');
    const std::string kError = "ERROR READING LOAD FILE (Input/output error)\a\n";
    const struct {
        std::string bytes;
        int skip;  // reads that work first
        std::string screen;
        uint32_t loaded;
        std::string arguments = "";
        platform::FileOp op = platform::FileOp::kRead;
    } rows[] = {
        {std::string(0x100, 'b'), 0, kError, 0},
        {std::string(0x3000, 'b'), 1,
         "Binary-File Load of 3000 bytes from offset 0 to offset 0\n"
         "Load Incomplete 2000 bytes loaded with #0 corrected RAM write error(s)\n" +
             kError,
         0x2000},
        {records, 1, "Hex-File Load of all bytes from offset 0 to offset 0\n" + kError, 0x10 * (8192 / 45)},
        {ended, 1,
         "Hex-File Load of all bytes from offset 0 to offset 0\n"
         "Load Completed with no errors (10 Bytes Loaded)\n" +
             kError,
         0x10},
        {std::string(0x3000, 'b'), 0, "Binary-File Load of FFF bytes from offset 2001 to offset 0\n" + kError, 0,
         ",2001", platform::FileOp::kSeek},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screen);
        LoadSession s;
        const std::string path = dir.make("f", row.bytes);
        platform::inject_file_fault({row.op, EIO, row.skip});
        EXPECT_EQ(s.load(path + row.arguments), kFailed);
        platform::clear_file_faults();
        EXPECT_EQ(s.term.screen, crlf(row.screen));
        const Bytes memory = s.memory();
        const auto written = static_cast<uint32_t>(memory.size() - std::count(memory.begin(), memory.end(), 0xFF));
        EXPECT_EQ(written, row.loaded);
        EXPECT_EQ(s.unit->record.load_file[0], 0);
    }
}

TEST(Load, BinaryFaultyMemory) {
    TempDir dir{"zvl"};
    const Bytes file = counting_file(0x3000);
    const std::string path = dir.make("f.bin", file);
    LoadSession flaky(0x2000, "flaky@P1U0:0100:3");
    EXPECT_EQ(flaky.load(path + ",1000"), kDone);
    EXPECT_NE(flaky.term.screen.find("Load Completed with #"), std::string::npos) << flaky.term.screen;
    EXPECT_EQ(flaky.memory(), expected_unit(file, 0, 0x2000, 0x1000, 0, 0, 1));

    LoadSession stuck(0x10000, "stuck@P1U0:2345");
    EXPECT_EQ(stuck.load(path), kFailed);
    EXPECT_EQ(stuck.term.screen, crlf("Binary-File Load of 3000 bytes from offset 0 to offset 0\n"
                                      "UNCORRECTABLE ERROR WRITING EMULATOR RAM AT LOCATION 2345\a\n"));
    // The first piece is in; the failing one was written once in full.
    EXPECT_EQ(stuck.memory(0, 0x2345), Bytes(file.begin(), file.begin() + 0x2345));
    EXPECT_EQ(stuck.memory(0x2346, 1)[0], file[0x2346]);
}

// On a terminal, with the clock moving 100 ms at each reading: a binary
// load counts the bytes of its window, a record file how far the file has
// been read; either line is gone before the completion line.
TEST(Load, ProgressOnATerminal) {
    TempDir dir{"zvl"};
    std::string records;
    for (uint16_t i = 0; i < 40; ++i) records += ihex_data(static_cast<uint16_t>(i * 16), 16) + "\n";
    records += kIhexEnd + "\n";
    ASSERT_EQ(records.size(), 40u * 44 + 12);
    // The binary file is written in 8 KB pieces.
    const std::string loading = test_support::piece_progress("Loading");
    const struct {
        std::string file;
        std::string screen;
    } cases[] = {
        {dir.make("p.bin", counting_file(0x10000)), "Binary-File Load of 10000 bytes from offset 0 to offset 0\n" +
                                                        loading + "\r" + std::string(28, ' ') +
                                                        "\rLoad Completed with no errors (10000 Bytes Loaded)\n"},
        // The line shows at the 30th record; the reader stands on its line feed.
        {dir.make("p.hex", records),
         "Hex-File Load of all bytes from offset 0 to offset 0\n\rReading Hex-File 527 of 6EC bytes\r" +
             std::string(33, ' ') + "\rLoad Completed with no errors (280 Bytes Loaded)\n"},
    };
    for (const auto& c : cases) {
        LoadSession s;
        s.term.scripted = false;
        s.term.ended_when_empty = false;
        s.clock.ms_step = 100;
        EXPECT_EQ(s.load(c.file), kDone) << c.file;
        EXPECT_EQ(s.term.screen, crlf(c.screen)) << c.file;
    }
}

}  // namespace
}  // namespace zv::load
