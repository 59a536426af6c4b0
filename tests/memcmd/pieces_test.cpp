// The memory commands move memory in pieces of at most 8 KB, and a fill
// looks for Ctrl-C before every piece, on a terminal also within a piece;
// on a terminal the progress line moves on as they go.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interp/sources.h"

#include "memcmd/checksum_command.h"
#include "memcmd/fill_command.h"
#include "memcmd/write_command.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace zv::memcmd {
namespace {

struct UnitSession : test_support::TestSession {
    settings::UnitSlot* unit = &config.units[0];

    explicit UnitSession(uint32_t size) {
        term.ended_when_empty = false;  // a keyboard nobody types on
        unit->record.port = 1;
        unit->record.unit = 0;
        unit->record.device_size = size;
        config.units[0].open.Handle = driver.attach(1, 0, static_cast<uint16_t>(size % 0x10000));
    }

    std::vector<uint8_t> memory(uint16_t address, uint16_t count) {
        std::vector<uint8_t> bytes(count);
        driver.block_read(config.units[0].open.Handle, bytes.data(), address, count);
        return bytes;
    }
};

// A script's keys are looked at once before every piece; on a terminal
// the keyboard is also polled every 1 KB written or read back in a piece.
TEST(Fill, PollsBeforeEveryPiece) {
    for (const bool scripted : {true, false}) {
        SCOPED_TRACE(scripted ? "scripted" : "on a terminal");
        UnitSession s(0x10000);
        s.term.scripted = scripted;
        EXPECT_EQ(s.run(kFillCommand, "0,0,#20000", s.unit), 0);
        // 8192, 8192 and 3616 bytes; in them 7 + 7, 7 + 7 and 3 + 3 polls.
        EXPECT_EQ(s.term.peeks, scripted ? 3 : 0);
        EXPECT_EQ(s.term.polls, scripted ? 0 : 37);
        EXPECT_EQ(s.memory(0x4E1F, 2), (std::vector<uint8_t>{0x00, 0xFF}));
    }
}

// Cancelled before the second piece: the first stays written, whole. On a
// terminal that is the 16th poll, after the first piece's 14.
TEST(Fill, CancelledBetweenPieces) {
    for (const bool scripted : {true, false}) {
        SCOPED_TRACE(scripted ? "scripted" : "on a terminal");
        UnitSession s(0x10000);
        s.term.scripted = scripted;
        (scripted ? s.term.ctrl_c_at_peek : s.term.ctrl_c_at_poll) = scripted ? 2 : 16;
        EXPECT_EQ(s.run(kFillCommand, "0,0,#20000", s.unit), 2);
        EXPECT_EQ(s.term.screen,
                  "Filling 4E20 bytes at offset 0 with 00\r\n[CANCELLED]\r\n"
                  "Fill Incomplete 2000 bytes filled with #0 corrected RAM write error(s)\r\n");
        EXPECT_EQ(s.memory(0x1FFF, 2), (std::vector<uint8_t>{0x00, 0xFF}));
    }
}

// On a terminal a piece cut part way does not count as filled: neither the
// 1 KB of a 27512's piece written before the cut, nor a 2764's piece whose
// first copy is written. What was written stays.
TEST(Fill, CancelledWithinAPieceOnATerminal) {
    const struct {
        uint32_t size;
        int poll;
        uint16_t written;  // the bytes written from 0000 on
    } rows[] = {
        {0x10000, 2, 0x0400},  // in the first piece's write, after 1 KB
        {0x10000, 9, 0x2000},  // in its read-back, after 1 KB of it
        {0x2000, 16, 0x2000},  // after the first of a 2764's eight copies
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.size) + " at poll " + std::to_string(row.poll));
        UnitSession s(row.size);
        s.term.ctrl_c_at_poll = row.poll;
        EXPECT_EQ(s.run(kFillCommand, "0", s.unit), 2);
        const std::string length = row.size == 0x10000 ? "10000" : "2000";
        EXPECT_EQ(s.term.screen, "Filling " + length + " bytes at offset 0 with 00\r\n[CANCELLED]\r\n" +
                                     "Fill Incomplete 0 bytes filled with #0 corrected RAM write error(s)\r\n");
        EXPECT_EQ(s.term.polls, row.poll);  // none after the cancel
        std::vector<uint8_t> image(0x8000, 0xFF);
        std::fill(image.begin(), image.begin() + row.written, 0x00);
        image.resize(std::min<uint32_t>(row.size, 0x8000));
        EXPECT_EQ(s.memory(0, static_cast<uint16_t>(image.size())), image);
    }
}

// Stretches that end at a piece's end, one byte before and one after it, or
// start one byte into the device: F fills exactly the stretch, polling once
// a piece, S sums exactly it and W writes exactly it.
TEST(Pieces, StretchesAroundThePieceEnd) {
    const test_support::TempDir temp("zvm");
    const std::string& dir = temp.path();
    const struct {
        uint32_t start, length;
    } rows[] = {{0, 0x1FFF}, {0, 0x2000}, {0, 0x2001}, {1, 0x1FFF}, {1, 0x2000}, {0x1FFF, 2},
                {0, 0x3FFF}, {0, 0x4000}, {0, 0x4001}, {1, 0xFFFF}, {0, 0x10000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + " + " + std::to_string(row.length));
        UnitSession s(0x10000);
        std::vector<uint8_t> pattern(0x10000);
        for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + i / 256);
        s.driver.block_write(s.config.units[0].open.Handle, 0, pattern.data(), 0x8000);
        s.driver.block_write(s.config.units[0].open.Handle, 0x8000, pattern.data() + 0x8000, 0x8000);
        const auto first = pattern.begin() + row.start;
        const std::string range = ",#" + std::to_string(row.start) + ",#" + std::to_string(row.length);

        unsigned sum = 0;
        for (auto p = first; p != first + row.length; ++p) sum += *p;
        char expected[40];
        std::snprintf(expected, sizeof expected, "CHECKSUM = %04X\r\n", sum & 0xFFFF);
        s.term.screen.clear();
        ASSERT_EQ(s.run(kChecksumCommand, range.substr(1), s.unit), 0);
        EXPECT_EQ(s.term.screen.substr(s.term.screen.find("CHECKSUM")), expected);

        const std::string path = dir + "/out.bin";
        ASSERT_EQ(s.run(kWriteCommand, path + range + ",Y", s.unit), 0);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(first, first + row.length));

        // A script's keys are looked at once a piece.
        s.term.scripted = true;
        const int peeks = s.term.peeks;
        ASSERT_EQ(s.run(kFillCommand, "EE" + range, s.unit), 0);
        EXPECT_EQ(s.term.peeks - peeks, static_cast<int>((row.length + 0x1FFF) / 0x2000));
        s.term.scripted = false;
        std::fill(first, first + row.length, 0xEE);
        EXPECT_EQ(s.memory(0, 0x8000), std::vector<uint8_t>(pattern.begin(), pattern.begin() + 0x8000));
        EXPECT_EQ(s.memory(0x8000, 0x8000), std::vector<uint8_t>(pattern.begin() + 0x8000, pattern.end()));
    }
}

// Checksum and write have no poll at all.
TEST(Checksum, NeverPolls) {
    UnitSession s(0x10000);
    EXPECT_EQ(s.run(kChecksumCommand, "", s.unit), 0);
    EXPECT_EQ(s.term.polls, 0);
    EXPECT_NE(s.term.screen.find("CHECKSUM = 0000"), std::string::npos);
}

// With the clock moving 100 ms at each reading, the line of S and W shows
// at the third piece and is redrawn at the sixth. A fill reads the clock 15
// times a piece (every 1 KB written or read back, and at the piece's end),
// so its line shows at the third reading and is redrawn at every third
// after it. The line is gone before the result line.
TEST(Progress, FillChecksumAndWriteOnATerminal) {
    const test_support::TempDir temp("zvm");
    const std::string& dir = temp.path();
    const std::string blank = "\r" + std::string(27, ' ') + "\r";
    const std::string filling = test_support::piece_progress("Filling");
    const struct {
        const interp::CommandDescriptor& command;
        std::string arguments;
        std::string screen;
    } cases[] = {
        {kFillCommand, "55",
         "Filling 10000 bytes at offset 0 with 55\r\n" + filling + "\r" + std::string(28, ' ') + "\r" +
             "Fill Completed with no errors\r\n"},
        {kChecksumCommand, "",
         "Computing Checksum of 0000 - FFFF\r\n\rSumming 6000 of 10000 bytes\rSumming C000 of 10000 bytes" + blank +
             "CHECKSUM = 0000\r\n"},
        {kWriteCommand, dir + "/out.bin",
         "Writing 10000 bytes to file\r\n\rWriting 6000 of 10000 bytes\rWriting C000 of 10000 bytes" + blank},
    };
    for (const auto& c : cases) {
        UnitSession s(0x10000);
        s.clock.ms_step = 100;
        EXPECT_EQ(s.run(c.command, c.arguments, s.unit), 0) << c.command.letter;
        EXPECT_EQ(s.term.screen, c.screen);
    }
}

TEST(Progress, NoneInAQuietCommandFile) {
    UnitSession s(0x10000);
    s.clock.ms_step = 100;
    s.interp.sources.levels[0] = std::make_unique<interp::CommandFile>();
    s.interp.sources.levels[0]->flags = interp::kQuiet;
    s.interp.sources.depth = 1;
    EXPECT_EQ(s.run(kFillCommand, "55", s.unit), 0);
    EXPECT_EQ(s.term.screen, "");
    EXPECT_EQ(s.run(kChecksumCommand, "", s.unit), 0);
    EXPECT_EQ(s.term.screen, "CHECKSUM = 0000\r\n");  // the result asked for always shows
}

}  // namespace
}  // namespace zv::memcmd
