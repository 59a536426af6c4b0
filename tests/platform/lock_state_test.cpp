// The lock-state file: letters in, letters taken out, and cheap to poll.
#include "platform/lock_state.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zv::platform {
namespace {

class LockFile : public test_support::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = dir + "/locks";
    }
    void write(const std::string& text) { make("locks", text); }
    std::string text() { return read("locks"); }
    std::string path;
};

TEST_F(LockFile, LettersInEitherCaseAmongBlanksAndLineEnds) {
    FileLockState locks(path, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(locks.read(), 0) << "no file";
    const struct {
        const char* text;
        uint8_t bits;
    } cases[] = {
        {"C\n", kCapsLock},
        {"n", kNumLock},
        {"S", kScrollLock},
        {"cns", kCapsLock | kNumLock | kScrollLock},
        {"", 0},
        {" c\tN\r\n\n", kCapsLock | kNumLock},
    };
    for (const auto& c : cases) {
        write(c.text);
        EXPECT_EQ(locks.read(), c.bits) << c.text;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a lock file or none is nothing to warn about";
}

// Anything but lock letters, blanks and line ends is someone's text: read
// as every lock off, never written, and warned about once.
TEST_F(LockFile, TextIsNoLockFile) {
    FileLockState locks(path, 0);
    ::testing::internal::CaptureStderr();
    using namespace std::string_literals;
    for (const std::string& bytes : {"Call Nick\n"s, "C N S 1\n"s, "C,N\n"s, "c\x1a"s, "N\0"s}) {
        write(bytes);
        EXPECT_EQ(locks.read(), 0) << bytes;
        locks.switch_off(kCapsLock | kNumLock | kScrollLock);
        EXPECT_EQ(text(), bytes) << "written";
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zv: ZVLOCKS: " + path +
                  " holds more than lock letters; every lock reads as off and the file is not"
                  " written\n");
}

// However long the file, a hit is taken out once, and the rest moves up
// across every piece it is read in.
TEST_F(LockFile, HitTakenOnceWhateverTheSize) {
    for (std::size_t size : {4095u, 4096u, 4097u, 8193u, 20000u}) {
        SCOPED_TRACE(size);
        const std::string blanks(size - 3, ' ');
        write("C" + blanks + "N\n");
        FileLockState locks(path, 0);
        EXPECT_EQ(locks.read(), kCapsLock | kNumLock);
        locks.switch_off(kCapsLock);
        EXPECT_EQ(text(), blanks + "N\n");
        EXPECT_EQ(locks.read(), kNumLock);
        locks.switch_off(kNumLock);
        EXPECT_EQ(text(), blanks + "\n");
        EXPECT_EQ(locks.read(), 0);
    }
}

TEST_F(LockFile, SwitchingOffTakesOnlyThoseLettersOut) {
    write("s c\nN C\n");
    FileLockState locks(path, 0);
    locks.switch_off(kCapsLock);
    EXPECT_EQ(text(), "s \nN \n");
    EXPECT_EQ(locks.read(), kScrollLock | kNumLock);
    locks.switch_off(kNumLock | kScrollLock);
    EXPECT_EQ(text(), " \n \n");
    EXPECT_EQ(locks.read(), 0);
    // Nothing to take: the file is not touched.
    locks.switch_off(kCapsLock);
    EXPECT_EQ(text(), " \n \n");
}

TEST_F(LockFile, ReadAgainOnlyWhenDue) {
    write("C");
    FileLockState locks(path, 3'600'000'000'000LL);
    EXPECT_EQ(locks.read(), kCapsLock);
    write("N");
    EXPECT_EQ(locks.read(), kCapsLock) << "read again before it was due";
    // Its own rewrite it knows without reading.
    locks.switch_off(kNumLock);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(locks.read(), 0);
}

// A FIFO or a directory is never read or written and nothing hangs; each
// gets its one warning.
TEST_F(LockFile, OddFilesAreLeftAlone) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    ::testing::internal::CaptureStderr();
    FileLockState fifo(path, 0);
    EXPECT_EQ(fifo.read(), 0);
    fifo.switch_off(kCapsLock);
    EXPECT_EQ(fifo.read(), 0);

    FileLockState directory(dir, 0);
    EXPECT_EQ(directory.read(), 0);
    directory.switch_off(kCapsLock);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "zv: ZVLOCKS: " + path +
                                                            " is not a regular file; it is read as every lock off\n"
                                                            "zv: ZVLOCKS: " +
                                                            dir +
                                                            " is not a regular file; it is read as every lock off\n");
}

TEST_F(LockFile, NamedByTheEnvironment) {
    write("N");
    setenv("ZVLOCKS", path.c_str(), 1);
    auto from_file = lock_state_from_environment();
    unsetenv("ZVLOCKS");
    auto without = lock_state_from_environment();
    if (ConsoleLockState::available()) GTEST_SKIP() << "standard input is a virtual console";
    EXPECT_EQ(from_file->read(), kNumLock);
    EXPECT_EQ(without->read(), 0);
}

}  // namespace
}  // namespace zv::platform
