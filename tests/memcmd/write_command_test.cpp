// W when the file system fails it: every operation of the write, failing
// with an error a disk can give, is reported and never taken for a good
// file, and the next W into the same name works.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "memcmd/write_command.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace zv::memcmd {
namespace {

using platform::FileOp;

class WriteFaults : public test_support::TempDirTest {};

TEST_F(WriteFaults, EveryFailingOperationIsReported) {
    const std::string kWriting = "Writing 10000 bytes to file\r\n";
    struct Row {
        platform::FileFault fault;
        std::string screen;  // after the name's marker line, where there is one
        bool old_kept;       // the file that was there before is untouched
    };
    const std::string created = "ERROR CREATING OUTPUT FILE";
    const Row rows[] = {
        {{FileOp::kOpen, EACCES}, created + " (Permission denied)\a\r\n", true},
        {{FileOp::kOpen, ENOSPC}, created + " (No space left on device)\a\r\n", true},
        {{FileOp::kWrite, ENOSPC}, kWriting + "OUTPUT DISK FULL\a\r\n", false},
        // The second of the eight pieces.
        {{FileOp::kWrite, EIO, 1}, kWriting + "ERROR WRITING OUTPUT FILE (Input/output error)\a\r\n", false},
        {{FileOp::kWrite, EIO, 7}, kWriting + "ERROR WRITING OUTPUT FILE (Input/output error)\a\r\n", false},
        {{FileOp::kFsync, EIO}, kWriting + "ERROR WRITING OUTPUT FILE (Input/output error)\a\r\n", false},
        {{FileOp::kFsync, ENOSPC}, kWriting + "OUTPUT DISK FULL\a\r\n", false},
        {{FileOp::kClose, EIO}, kWriting + "ERROR WRITING OUTPUT FILE (Input/output error)\a\r\n", false},
        {{FileOp::kClose, EDQUOT}, kWriting + "OUTPUT DISK FULL\a\r\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen);
        test_support::TestSession s;
        s.config.units[0].record = {.device_size = 0x10000, .port = 1};
        s.config.units[0].open.Handle = s.driver.attach(1, 0, 0);
        ASSERT_NE(s.config.units[0].open.Handle, nullptr);
        // Bytes that differ piece by piece, so a dropped piece shows.
        std::vector<uint8_t> memory(0x10000);
        for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<uint8_t>(i / 0x2000 + i);
        s.driver.block_write(s.config.units[0].open.Handle, 0, memory.data(), 0x8000);
        s.driver.block_write(s.config.units[0].open.Handle, 0x8000, memory.data() + 0x8000, 0x8000);
        const std::string path = make("out.bin", "old");

        platform::inject_file_fault(row.fault);
        const int result = s.run(kWriteCommand, path + ",,,Y", &s.config.units[0]);
        platform::clear_file_faults();
        EXPECT_EQ(result, 2);
        const std::string marker = row.fault.op == FileOp::kOpen ? "COMMAND ERROR NEAR \"" + path + "\"\r\n" : "";
        EXPECT_EQ(s.term.screen, marker + row.screen);
        if (row.old_kept) {
            EXPECT_EQ(read("out.bin"), "old");
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

        s.term.screen.clear();
        EXPECT_EQ(s.run(kWriteCommand, path + ",,,Y", &s.config.units[0]), 0);
        EXPECT_EQ(s.term.screen, kWriting);
        EXPECT_EQ(read("out.bin"), std::string(memory.begin(), memory.end()));
    }
}

}  // namespace
}  // namespace zv::memcmd
