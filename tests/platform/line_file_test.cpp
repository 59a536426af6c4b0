// LineFile: whole lines only, and no wait the poll cannot end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace zv::platform {
namespace {

class LineFileTest : public ::testing::Test {
protected:
    ~LineFileTest() override {
        clear_file_faults();
        if (reader >= 0) ::close(reader);
    }
    std::string read(const std::string& path) const { return test_support::file_bytes(path); }
    // A FIFO in the test's directory with a reader that takes nothing until
    // the test reads `reader`, and `file` open on it.
    void open_on_a_fifo(LineFile& file) {
        const std::string fifo = dir + "/fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        std::string why;
        ASSERT_TRUE(file.open(fifo.c_str(), why)) << why;
    }
    test_support::TempDir temp{"zv_lines"};
    const std::string dir = temp.path();
    int reader = -1;
};

// 14 bytes, as a trace line of a data register.
constexpr char kLine[] = "P1 U0 DATA 5A\n";
constexpr std::size_t kLineSize = sizeof kLine - 1;

// The reader takes a little and stops: the write waits, asking the poll,
// which gives it up; what the reader finds then is whole lines.
TEST_F(LineFileTest, AStalledFifoIsWaitedOnUntilThePollGivesUp) {
    LineFile file;
    ASSERT_NO_FATAL_FAILURE(open_on_a_fifo(file));
    int asked = 0;
    file.set_wait_poll([&asked] { return ++asked < 3 ? WaitVerdict::kGoOn : WaitVerdict::kGiveUp; });
    char some[1000];
    bool stalled = false;
    for (int i = 0; i < 100000 && !stalled; ++i) {
        stalled = !file.add(kLine, kLineSize);
        if (i == 500) {
            ASSERT_EQ(::read(reader, some, sizeof some), static_cast<ssize_t>(sizeof some));
        }
    }
    EXPECT_TRUE(stalled);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(file.error(), "Operation canceled");
    EXPECT_FALSE(file.add(kLine, kLineSize));  // given up for good
    std::string rest(some, sizeof some);
    for (char buffer[4096];;) {
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n <= 0) break;
        rest.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_GT(rest.size(), 60000u);
    EXPECT_EQ(rest.size() % kLineSize, 0u);
    EXPECT_EQ(rest.back(), '\n');
}

// A reader that makes no room while no one can be asked is given up after
// the stall limit, not before.
TEST_F(LineFileTest, AnUnattendedWaitEndsAfterTheStallLimit) {
    LineFile file;
    ASSERT_NO_FATAL_FAILURE(open_on_a_fifo(file));
    const long long start = monotonic_ns();
    bool stalled = false;
    for (int i = 0; i < 100000 && !stalled; ++i) stalled = !file.add(kLine, kLineSize);
    const long long waited_ms = (monotonic_ns() - start) / 1'000'000;
    EXPECT_TRUE(stalled);
    EXPECT_GE(waited_ms, LineFile::kUnattendedStallMs);
    EXPECT_LT(waited_ms, LineFile::kUnattendedStallMs + 5000);
    EXPECT_EQ(file.error(), "nothing was read from it for 10 s");
}

// A full device, and a regular file that fills up in the middle of a chunk
// (the size limit of the process gives the short write a full disk gives):
// the failure is kept, and the file ends on its last whole line.
TEST_F(LineFileTest, AFullFileFailsAndKeepsOnlyWholeLines) {
    const std::string full = dir + "/full";
    if (mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0) {
        LineFile file;
        std::string why;
        ASSERT_TRUE(file.open(full.c_str(), why)) << why;
        EXPECT_TRUE(file.add(kLine, kLineSize));
        EXPECT_FALSE(file.flush());
        EXPECT_EQ(file.error(), "No space left on device");
        EXPECT_FALSE(file.close());
    }

    const std::string path = dir + "/limited";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};  // not a multiple of the line
        setrlimit(RLIMIT_FSIZE, &limit);
        LineFile file;
        std::string why;
        if (!file.open(path.c_str(), why)) _exit(2);
        for (int i = 0; i < 200; ++i) file.add(kLine, kLineSize);
        const bool failed = !file.close() && file.error() == "File too large";
        _exit(failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string written = read(path);
    EXPECT_EQ(written.size(), 1000 / kLineSize * kLineSize);
    EXPECT_EQ(written.back(), '\n');
}

// A line goes to the file in one write of at most PIPE_BUF bytes, so that a
// reader on a pipe never gets part of one: a longer line is refused.
TEST_F(LineFileTest, ALineLongerThanOneAtomicWriteIsRefused) {
    const struct {
        std::size_t size;
        bool taken;
    } rows[] = {{PIPE_BUF, true}, {PIPE_BUF + 1, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        const std::string path = dir + "/line" + std::to_string(row.size);
        LineFile file;
        std::string why;
        ASSERT_TRUE(file.open(path.c_str(), why)) << why;
        std::string line(row.size - 1, 'x');
        line += '\n';
        EXPECT_EQ(file.add(line.data(), line.size()), row.taken);
        EXPECT_EQ(file.close(), row.taken);
        EXPECT_EQ(file.error(), row.taken ? "" : "Message too long");
        EXPECT_EQ(read(path), row.taken ? line : "");
    }
}

// The seam's write failure is the trace's failure too, once and for good.
TEST_F(LineFileTest, AFailedWriteStopsTheFile) {
    const std::string path = dir + "/trace";
    LineFile file;
    std::string why;
    ASSERT_TRUE(file.open(path.c_str(), why)) << why;
    EXPECT_TRUE(file.add(kLine, kLineSize));
    EXPECT_TRUE(file.flush());
    inject_file_fault({FileOp::kWrite, ENOSPC, 0, 1});
    EXPECT_TRUE(file.add(kLine, kLineSize));
    EXPECT_FALSE(file.flush());
    EXPECT_EQ(file.error(), "No space left on device");
    EXPECT_FALSE(file.add(kLine, kLineSize));
    EXPECT_FALSE(file.close());
    EXPECT_EQ(read(path), kLine);
}

}  // namespace
}  // namespace zv::platform
