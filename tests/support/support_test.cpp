// The temporary directory and the harness every whole-program test stands
// on: a fault here would pass a broken run or leave trees behind.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace zv::test_support {
namespace {

namespace fs = std::filesystem;

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Everything a test may leave in its directory goes with it, and nothing a
// link there leads to: a file or a directory outside stays whole.
TEST(TempDir, RemovesEveryKindOfEntryButNothingALinkLeadsTo) {
    TempDir outside("zv-outside");
    const std::string kept_file = outside.make("kept", "x");
    const std::string kept_dir = outside / "kept-dir";
    outside.make("kept-dir/inner", "y");
    std::string path;
    {
        TempDir d;
        path = d.path();
        d.make("a/b/c/file", "bytes");
        ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
        ASSERT_EQ(symlink(kept_file.c_str(), (d / "to-file").c_str()), 0);
        ASSERT_EQ(symlink(kept_dir.c_str(), (d / "a/to-dir").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (d / "dangling").c_str()), 0);
        // A socket, as a program under test may leave one.
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, (d / "socket").c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        close(s);
        // A node of /dev/null's numbers, made here (root only).
        if (geteuid() == 0) {
            ASSERT_EQ(mknod((d / "node").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        }
        // Directories that cannot be written or searched, one inside another.
        d.make("locked/inner/file", "z");
        ASSERT_EQ(chmod((d / "locked/inner").c_str(), 0), 0);
        ASSERT_EQ(chmod((d / "locked").c_str(), 0500), 0);
    }
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(file_bytes(kept_file), "x");
    EXPECT_EQ(file_bytes(kept_dir + "/inner"), "y");
}

// The directory of a test that stops at a failed ASSERT is removed as well.
TEST(TempDir, IsRemovedAfterAFailedAssert) {
    static std::string path;
    EXPECT_FATAL_FAILURE(
        {
            TempDir d;
            path = d.path();
            d.make("file", "bytes");
            ASSERT_TRUE(false) << "stopped here";
        },
        "stopped here");
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(exists(path));
}

// A tree's top that is itself a link is taken away, not what it leads to.
TEST(TempDir, RemoveTreeOfALinkRemovesTheLinkOnly) {
    TempDir d;
    d.make("target/file", "x");
    ASSERT_EQ(symlink((d / "target").c_str(), (d / "link").c_str()), 0);
    EXPECT_TRUE(remove_tree(d / "link"));
    EXPECT_FALSE(exists(d / "link"));
    EXPECT_EQ(d.read("target/file"), "x");
    EXPECT_TRUE(remove_tree(d / "not-there"));
}

// A shell stands in for the program: what it was given is what it shows.
Launch shell(const std::string& dir, const std::string& script) {
    return {.program = "/bin/sh", .args = {"-c", script}, .dir = dir};
}

TEST(Harness, GivesArgumentsEnvironmentAndDirectoryAndCapturesBoth) {
    TempDir d;
    setenv("ZV_SUPPORT_TEST_LEAK", "1", 1);
    Launch launch = shell(d.path(),
                          "head -c 6 /proc/$$/cmdline | tr '\\0' ' '; "
                          "echo \"$0 $1|$PATH|$ZVIO|$ZV_SUPPORT_TEST_LEAK|$MINE\"; pwd; echo oops >&2; cat; exit 3");
    launch.args.push_back("first");
    launch.args.push_back("second");
    launch.argv0 = "named";
    launch.env = {{"MINE", "mine"}};
    const Outcome o = run(launch, {.bytes = "keys\n"});
    unsetenv("ZV_SUPPORT_TEST_LEAK");
    EXPECT_TRUE(o.exited(3)) << o.describe();
    EXPECT_EQ(o.out, "named first second|/usr/bin:/bin|sim||mine\n" + fs::canonical(d.path()).string() + "\nkeys\n");
    EXPECT_EQ(o.err, "oops\n");
}

TEST(Harness, WithoutSimulatedUnitsZvioIsUnset) {
    TempDir d;
    Launch launch = shell(d.path(), "echo \"${ZVIO-unset}\"");
    launch.simulated_units = false;
    EXPECT_EQ(run(launch, {}).out, "unset\n");
}

// Keys through a pipe come whole, however small the pieces.
TEST(Harness, KeysThroughAPipeInPieces) {
    TempDir d;
    std::string keys;
    for (int i = 0; i < 200; ++i) keys += static_cast<char>('a' + i % 26);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, keys.size()}) {
        SCOPED_TRACE(piece);
        const Outcome o = run(shell(d.path(), "test -p /dev/stdin && cat"),
                              {.bytes = keys, .piece = piece, .pause_us = 50});
        EXPECT_TRUE(o.exited(0)) << o.describe();
        EXPECT_EQ(o.out, keys);
    }
}

// A descriptor the test holds open, close-on-exec or not, never reaches
// the program: a pipe it held would never see its end.
TEST(Harness, NoOtherDescriptorReachesTheProgram) {
    TempDir d;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const Outcome o = run(shell(d.path(), "ls /proc/$$/fd"), {});
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(o.out, "0\n1\n2\n");
}

TEST(Harness, TellsASignalAndAHangFromAnExit) {
    TempDir d;
    const Outcome killed = run(shell(d.path(), "kill -TERM $$"), {});
    EXPECT_TRUE(killed.ended);
    EXPECT_EQ(killed.signal, SIGTERM);
    EXPECT_FALSE(killed.exited(0));
    EXPECT_EQ(killed.describe(), "signal 15");

    const Outcome hung = run(shell(d.path(), "exec sleep 30"), {}, 1);
    EXPECT_FALSE(hung.ended);
    EXPECT_EQ(hung.describe(), "did not end");

    Launch missing{.program = d / "no-such-program", .dir = d.path()};
    EXPECT_TRUE(run(missing, {}).exited(127));
}

}  // namespace
}  // namespace zv::test_support
