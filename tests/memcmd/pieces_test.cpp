// The memory commands move memory in pieces of at most 8 KB, and a fill
// looks for Ctrl-C before every piece; on a terminal each piece moves the
// progress line on.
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

#include "memcmd/memory_commands.h"
#include "support/test_session.h"

namespace zv::memcmd {
namespace {

struct UnitSession : testing::TestSession {
    records::UnitSlot* unit = &units[0];

    explicit UnitSession(uint32_t size) {
        term.ended_when_empty = false;  // a keyboard nobody types on
        unit->record.port = 1;
        unit->record.unit = 0;
        unit->record.device_size = size;
        units[0].open.Handle = driver.attach(1, 0, static_cast<uint16_t>(size % 0x10000));
    }

    std::vector<uint8_t> memory(uint16_t address, uint16_t count) {
        std::vector<uint8_t> bytes(count);
        driver.block_read(units[0].open.Handle, bytes.data(), address, count);
        return bytes;
    }
};

TEST(Fill, PollsBeforeEveryPiece) {
    UnitSession s(0x10000);
    ASSERT_NE(s.units[0].open.Handle, nullptr);
    EXPECT_EQ(s.run(kFillCommand, "0,0,#20000", s.unit), 0);
    EXPECT_EQ(s.term.polls, 3);  // 8192, 8192 and 3616 bytes
    EXPECT_EQ(s.memory(0x4E1F, 2), (std::vector<uint8_t>{0x00, 0xFF}));
}

// Cancelled before the second piece: the first stays written, whole.
TEST(Fill, CancelledBetweenPieces) {
    UnitSession s(0x10000);
    s.term.ctrl_c_at_poll = 2;
    EXPECT_EQ(s.run(kFillCommand, "0,0,#20000", s.unit), 2);
    EXPECT_EQ(s.term.screen,
              "Filling 4E20 bytes at offset 0 with 00\r\n[CANCELLED]\r\n"
              "Fill Incomplete 2000 bytes filled with #0 corrected RAM write error(s)\r\n");
    EXPECT_EQ(s.memory(0x1FFF, 2), (std::vector<uint8_t>{0x00, 0xFF}));
}

// Stretches that end at a piece's end, one byte before and one after it, or
// start one byte into the device: F fills exactly the stretch, polling once
// a piece, S sums exactly it and W writes exactly it.
TEST(Pieces, StretchesAroundThePieceEnd) {
    char dir_template[] = "/tmp/zvm-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const struct {
        uint32_t start, length;
    } rows[] = {{0, 0x1FFF}, {0, 0x2000}, {0, 0x2001}, {1, 0x1FFF}, {1, 0x2000}, {0x1FFF, 2},
                {0, 0x3FFF}, {0, 0x4000}, {0, 0x4001}, {1, 0xFFFF}, {0, 0x10000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + " + " + std::to_string(row.length));
        UnitSession s(0x10000);
        std::vector<uint8_t> pattern(0x10000);
        for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + i / 256);
        s.driver.block_write(s.units[0].open.Handle, 0, pattern.data(), 0x8000);
        s.driver.block_write(s.units[0].open.Handle, 0x8000, pattern.data() + 0x8000, 0x8000);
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

        const int polls = s.term.polls;
        ASSERT_EQ(s.run(kFillCommand, "EE" + range, s.unit), 0);
        EXPECT_EQ(s.term.polls - polls, static_cast<int>((row.length + 0x1FFF) / 0x2000));
        std::fill(first, first + row.length, 0xEE);
        EXPECT_EQ(s.memory(0, 0x8000), std::vector<uint8_t>(pattern.begin(), pattern.begin() + 0x8000));
        EXPECT_EQ(s.memory(0x8000, 0x8000), std::vector<uint8_t>(pattern.begin() + 0x8000, pattern.end()));
    }
    std::filesystem::remove_all(dir);
}

// Checksum and write have no poll at all.
TEST(Checksum, NeverPolls) {
    UnitSession s(0x10000);
    EXPECT_EQ(s.run(kChecksumCommand, "", s.unit), 0);
    EXPECT_EQ(s.term.polls, 0);
    EXPECT_NE(s.term.screen.find("CHECKSUM = 0000"), std::string::npos);
}

// With the clock moving 100 ms at each reading, the line shows at the third
// piece and is redrawn at the sixth; it is gone before the result line.
TEST(Progress, FillChecksumAndWriteOnATerminal) {
    char dir_template[] = "/tmp/zvm-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string blank = "\r" + std::string(27, ' ') + "\r";
    const struct {
        const interp::CommandDescriptor& command;
        std::string arguments;
        std::string screen;
    } cases[] = {
        {kFillCommand, "55",
         "Filling 10000 bytes at offset 0 with 55\r\n\rFilling 6000 of 10000 bytes\rFilling C000 of 10000 bytes" +
             blank + "Fill Completed with no errors\r\n"},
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
    std::filesystem::remove_all(dir);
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
