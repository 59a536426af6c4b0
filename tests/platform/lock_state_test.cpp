// The lock-state file: letters in, letters taken out, and cheap to poll.
#include "platform/lock_state.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zv::platform {
namespace {

class LockFile : public ::testing::Test {
protected:
    void SetUp() override {
        char dir_template[] = "/tmp/zv-locks-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir = dir_template;
        path = dir + "/locks";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string text() {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string dir;
    std::string path;
};

TEST_F(LockFile, LettersInEitherCaseAndNothingElse) {
    FileLockState locks(path, 0);
    EXPECT_EQ(locks.read(), 0) << "no file";
    const struct {
        const char* text;
        uint8_t bits;
    } cases[] = {
        {"C\n", kCapsLock}, {"n", kNumLock},  {"S", kScrollLock},
        {"cns", kCapsLock | kNumLock | kScrollLock}, {"", 0}, {"xyz 123\n", 0},
    };
    for (const auto& c : cases) {
        write(c.text);
        EXPECT_EQ(locks.read(), c.bits) << c.text;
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

// Whatever is in the way, the file is never cut and nothing hangs.
TEST_F(LockFile, OddFilesAreLeftAlone) {
    const std::string long_text = "C" + std::string(5000, 'x');
    write(long_text);
    FileLockState locks(path, 0);
    EXPECT_EQ(locks.read(), kCapsLock);
    locks.switch_off(kCapsLock);
    EXPECT_EQ(text(), long_text);

    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(locks.read(), 0);
    locks.switch_off(kCapsLock);

    FileLockState directory(dir, 0);
    EXPECT_EQ(directory.read(), 0);
    directory.switch_off(kCapsLock);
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
