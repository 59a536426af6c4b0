// What a save does with what it finds at the name: nodes that are not
// regular files, links in shared directories, another user's file, and
// other programs saving beside it at the same time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace zv::platform {
namespace {

constexpr uid_t kNobody = 65534;

class ReplaceFile : public test_support::TempDirTest {
protected:
    // The names in `sub` that a save made for itself.
    std::vector<std::string> temporaries(const std::string& sub = "") {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir + sub))
            if (e.path().filename().string().find(".zvsave-") != std::string::npos)
                found.push_back(e.path().filename());
        return found;
    }
    static bool root() { return geteuid() == 0; }
};

// Runs `body` in a child process as user and group nobody (with the extra
// groups given) and gives its exit status.
template <typename Body>
int as_nobody(const std::vector<gid_t>& groups, Body body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// A link to /dev/null is how users keep no settings: a save must never make
// the node a regular file. What can be opened without waiting is written in
// place; a FIFO without a reader, a block device and a directory are
// refused, each with its reason, and keep their kind.
TEST_F(ReplaceFile, NodesThatAreNotRegularFilesKeepTheirKind) {
    std::string error;
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("fifo", (dir + "/cfg.fifo").c_str()), 0);
    EXPECT_EQ(replace_file((dir + "/cfg.fifo").c_str(), "new", 3, error), Replace::kFailed);
    EXPECT_EQ(error, "No such device or address");
    int reader = open((dir + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(replace_file((dir + "/cfg.fifo").c_str(), "new", 3, error), Replace::kDone) << error;
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_STREQ(got, "new");
    close(reader);

    ASSERT_EQ(mkdir((dir + "/dir").c_str(), 0700), 0);
    EXPECT_EQ(replace_file((dir + "/dir").c_str(), "new", 3, error), Replace::kFailed);
    EXPECT_EQ(error, "Is a directory");

    if (!root()) {
        GTEST_SKIP() << "device nodes need root to be made; only the FIFO and the directory were tried";
    }
    ASSERT_EQ(mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(symlink("null", (dir + "/cfg.null").c_str()), 0);
    EXPECT_EQ(replace_file((dir + "/cfg.null").c_str(), "new", 3, error), Replace::kDone) << error;
    // A loop device's first bytes are a disk's: never written.
    ASSERT_EQ(mknod((dir + "/disk").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
    EXPECT_EQ(replace_file((dir + "/disk").c_str(), "new", 3, error), Replace::kFailed);
    EXPECT_EQ(error, "Is a block device");

    struct stat info {};
    ASSERT_EQ(stat((dir + "/null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, makedev(1, 3));
    ASSERT_EQ(stat((dir + "/disk").c_str(), &info), 0);
    EXPECT_TRUE(S_ISBLK(info.st_mode));
    ASSERT_EQ(stat((dir + "/fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// In a sticky directory anyone may write to, only the user's own links and
// the directory owner's are followed, as the kernel's protected symlinks
// rule has it (whatever the system's setting); elsewhere any link is.
TEST_F(ReplaceFile, LinksInSharedDirectoriesAreFollowedAsTheKernelWould) {
    if (!root()) GTEST_SKIP() << "giving a link to another user needs root";
    struct Row {
        uid_t dir_owner;
        mode_t dir_mode;
        uid_t link_owner;
        bool followed;
    };
    const Row rows[] = {
        {0, 01777, 0, true},              // the user's own link
        {0, 01777, kNobody, false},       // someone else's, in a /tmp
        {kNobody, 01777, kNobody, true},  // the directory owner's
        {0, 0777, kNobody, true},         // not sticky
        {0, 01775, kNobody, true},        // sticky, but not open to all
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(n);
        std::string sub = dir + "/shared" + std::to_string(n++);
        ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
        ASSERT_EQ(chmod(sub.c_str(), row.dir_mode), 0);
        ASSERT_EQ(chown(sub.c_str(), row.dir_owner, row.dir_owner), 0);
        std::string link = sub + "/ZARVO.CFG";
        ASSERT_EQ(symlink("../real", link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), row.link_owner, row.link_owner), 0);
        make("real", "old");
        std::string error, target;
        EXPECT_EQ(follow_links(link.c_str(), target, error), row.followed);
        EXPECT_EQ(replace_file(link.c_str(), "new", 3, error), row.followed ? Replace::kDone : Replace::kFailed);
        if (!row.followed) {
            EXPECT_EQ(error, "Permission denied");
        }
        EXPECT_EQ(read("real"), row.followed ? "new" : "old");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
}

// Root saving a user's file leaves it the user's, so that the user's next
// start still reads it.
TEST_F(ReplaceFile, RootKeepsTheOwnerGroupAndMode) {
    if (!root()) GTEST_SKIP() << "giving a file to another user needs root";
    std::string path = make("ZARVO.CFG", "old");
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    std::string error;
    ASSERT_EQ(replace_file(path.c_str(), "new", 3, error), Replace::kDone) << error;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(read("ZARVO.CFG"), "new");
}

// A user saving a file someone else owns becomes its owner; the group is
// kept when the user belongs to it, and otherwise the new group gets no
// more than the old file gave to everyone. A file the user cannot read is
// kept as it is.
TEST_F(ReplaceFile, AnotherUsersFileIsNeverMadeMoreOpen) {
    if (!root()) GTEST_SKIP() << "running as another user needs root";
    constexpr gid_t kUsers = 100;
    struct Row {
        gid_t group;
        mode_t mode;
        bool in_group;
        Replace result;
        gid_t group_after;
        mode_t mode_after;
    };
    const Row rows[] = {
        {0, 0664, false, Replace::kDone, kNobody, 0644},    {0, 0606, false, Replace::kDone, kNobody, 0606},
        {kUsers, 0640, true, Replace::kDone, kUsers, 0640}, {kUsers, 0664, true, Replace::kDone, kUsers, 0664},
        {0, 0660, false, Replace::kUnreadable, 0, 0660},
    };
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.group) + " " + std::to_string(row.mode));
        std::string path = make("ZARVO.CFG", "old");
        ASSERT_EQ(chown(path.c_str(), 0, row.group), 0);
        ASSERT_EQ(chmod(path.c_str(), row.mode), 0);
        std::vector<gid_t> groups = {kNobody};
        if (row.in_group) groups.push_back(kUsers);
        int status = as_nobody(groups, [&] {
            std::string error;
            return static_cast<int>(replace_file(path.c_str(), "new", 3, error));
        });
        EXPECT_EQ(status, static_cast<int>(row.result));
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, row.result == Replace::kDone ? kNobody : 0u);
        EXPECT_EQ(info.st_gid, row.group_after);
        EXPECT_EQ(info.st_mode & 07777, row.mode_after);
        EXPECT_EQ(read("ZARVO.CFG"), row.result == Replace::kDone ? "new" : "old");
        unlink(path.c_str());
    }
}

// A save removes the temporaries of saves whose process is gone, or that
// are more than an hour old; those of a save still running stay.
TEST_F(ReplaceFile, OnlyLeftoversOfEndedSavesAreRemoved) {
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string running = std::to_string(getppid());
    const std::string prefix = replace_temporary_prefix("ZARVO.CFG");
    struct Row {
        std::string name;
        int age;  // seconds
        bool removed;
    };
    const Row rows[] = {
        {prefix + std::to_string(gone) + "-AbC123", 0, true},
        {prefix + running + "-AbC123", 0, false},
        {prefix + running + "-DeF456", 3590, false},
        {prefix + running + "-GhI789", 3610, true},
        {prefix + "AbC123", 0, false},  // no process named: by its age only
        {prefix + "DeF456", 3610, true},
        {"OTHER.CFG.zvsave-" + std::to_string(gone) + "-AbC123", 3610, false},
        {"ZARVO.CFG.zvsave", 3610, false},
    };
    const std::time_t now = std::time(nullptr);
    for (const Row& row : rows) {
        std::string path = make(row.name, "half");
        timespec times[2] = {{now - row.age, 0}, {now - row.age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    std::string error;
    ASSERT_EQ(replace_file((dir + "/ZARVO.CFG").c_str(), "new", 3, error), Replace::kDone) << error;
    for (const Row& row : rows) EXPECT_EQ(std::filesystem::exists(dir + "/" + row.name), !row.removed) << row.name;
}

// Two programs saving in one directory at the same time: every save of
// each succeeds, the file is always one of them whole, and nothing is left.
TEST_F(ReplaceFile, TwoProgramsSavingAtOnceNeverFail) {
    const std::string path = dir + "/ZARVO.CFG";
    const std::string contents[2] = {std::string(734, 'a'), std::string(800, 'b')};
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        if (children[i] == 0) {
            int failures = 0;
            for (int round = 0; round < 200; ++round) {
                std::string error;
                failures += replace_file(path.c_str(), contents[i].data(), contents[i].size(), error) != Replace::kDone;
            }
            _exit(failures > 0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    std::string now = read("ZARVO.CFG");
    EXPECT_TRUE(now == contents[0] || now == contents[1]);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zv::platform
