#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/file_watch.h"
#include "platform/posix_terminal.h"
#include "support/temp_dir.h"

namespace zv::platform {
namespace {

using Settled = std::vector<int>;
constexpr int kSettle = FileWatch::kSettleMs;
constexpr int kPoll = FileWatch::kPollMs;

class FileWatchTest : public test_support::TempDirTest {
protected:
    void write(const std::string& name, const std::string& bytes) { make(name, bytes); }
    // Makes the change the case is about at the time `now` of the watch's
    // clock, and returns the time the watch first sees it: at once with
    // notifications, at the next poll without.
    long long seen_at(FileWatch& w, bool notify, long long now, const std::function<void()>& change) {
        EXPECT_EQ(w.take_settled(now), Settled{});
        change();
        if (notify) return now;
        const long long poll = ((now / kPoll) + 1) * kPoll;
        EXPECT_EQ(w.take_settled(poll - 1), Settled{}) << "seen before the poll";
        return poll;
    }
};

struct ChangeCase {
    const char* name;
    bool notify;
    void (*change)(const std::string& dir);
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
void rewrite(const std::string& dir) { put(dir + "/fw.hex", "new build, longer than the old"); }
void rename_over(const std::string& dir) {
    put(dir + "/fw.tmp", "new build, put in place by a rename");
    ASSERT_EQ(std::rename((dir + "/fw.tmp").c_str(), (dir + "/fw.hex").c_str()), 0);
}
void remove_file(const std::string& dir) { ASSERT_EQ(std::remove((dir + "/fw.hex").c_str()), 0); }

class FileWatchChanges : public FileWatchTest, public ::testing::WithParamInterface<ChangeCase> {};

// Each way a build is put in place is handed out once, exactly when it
// has stood still for the settling time: not a millisecond before.
TEST_P(FileWatchChanges, SettledExactlyAfterTheSettlingTime) {
    const ChangeCase& c = GetParam();
    write("fw.hex", "old build");
    write("other.hex", "not changed");
    FileWatch w(c.notify);
    std::string error;
    ASSERT_TRUE(w.add(dir + "/other.hex", error)) << error;
    ASSERT_TRUE(w.add(dir + "/fw.hex", error)) << error;
    EXPECT_EQ(w.polling(), !c.notify);
    const long long seen = seen_at(w, c.notify, 1000, [&] { c.change(dir); });
    EXPECT_EQ(w.take_settled(seen), Settled{});
    EXPECT_EQ(w.wait_ms(seen), kSettle);
    EXPECT_EQ(w.take_settled(seen + kSettle - 1), Settled{});
    EXPECT_EQ(w.take_settled(seen + kSettle), Settled{1});
    EXPECT_EQ(w.take_settled(seen + 10 * kPoll), Settled{}) << "handed out twice";
}

INSTANTIATE_TEST_SUITE_P(Ways, FileWatchChanges,
                         ::testing::Values(ChangeCase{"WrittenAndClosed", true, rewrite},
                                           ChangeCase{"RenamedOver", true, rename_over},
                                           ChangeCase{"Removed", true, remove_file},
                                           ChangeCase{"PolledWrittenAndClosed", false, rewrite},
                                           ChangeCase{"PolledRenamedOver", false, rename_over},
                                           ChangeCase{"PolledRemoved", false, remove_file}),
                         [](const auto& test) { return std::string(test.param.name); });

// A second write within the settling time starts it again: a file
// written in two steps is handed out once, after the second.
TEST_F(FileWatchTest, WrittenAgainWhileSettlingStartsTheWaitAgain) {
    for (bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "notifications" : "polled");
        write("fw.hex", "old");
        FileWatch w(notify);
        std::string error;
        ASSERT_TRUE(w.add(dir + "/fw.hex", error)) << error;
        const long long first = seen_at(w, notify, 1000, [&] { write("fw.hex", "first half"); });
        EXPECT_EQ(w.take_settled(first), Settled{});
        write("fw.hex", "first half and the second half");
        const long long second = first + kSettle - 1;
        // Polled, the change is only told by the file's stamp at the end
        // of the settling time, which then starts again.
        EXPECT_EQ(w.take_settled(notify ? second : first + kSettle), Settled{});
        const long long again = notify ? second : first + kSettle;
        EXPECT_EQ(w.take_settled(again + kSettle - 1), Settled{});
        EXPECT_EQ(w.take_settled(again + kSettle), Settled{0});
    }
}

// No change, no busy wake-up: with notifications or without, the names
// are looked at every half second and not more often; with no file at
// all nothing is waited for.
TEST_F(FileWatchTest, WakesOnlyForTheHalfSecondLook) {
    write("fw.hex", "build");
    std::string error;
    for (bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "notifications" : "polled");
        FileWatch w(notify);
        ASSERT_TRUE(w.add(dir + "/fw.hex", error));
        EXPECT_EQ(w.descriptor() >= 0, notify);
        EXPECT_EQ(w.take_settled(100), Settled{});
        EXPECT_EQ(w.wait_ms(100), kPoll);
        EXPECT_EQ(w.wait_ms(100 + kPoll), 0);
        EXPECT_EQ(w.take_settled(100 + kPoll - 1), Settled{});
        EXPECT_EQ(w.wait_ms(100 + kPoll - 1), 1);
        EXPECT_EQ(w.take_settled(100 + kPoll), Settled{});
        EXPECT_EQ(w.wait_ms(100 + kPoll), kPoll);
    }
    FileWatch none(true);
    EXPECT_EQ(none.take_settled(0), Settled{});
    EXPECT_EQ(none.wait_ms(0), -1);
}

// A file that does not exist yet is watched; one whose directory is not
// there, or is no directory, is refused with the reason.
TEST_F(FileWatchTest, DirectoryMustBeThere) {
    write("plain", "a file, not a directory");
    struct Row {
        std::string path;
        const char* error;
    } rows[] = {
        {dir + "/later.hex", ""},
        {"relative-name-in-the-current-directory.hex", ""},
        {dir + "/missing/fw.hex", "No such file or directory"},
        {dir + "/plain/fw.hex", "Not a directory"},
    };
    for (bool notify : {true, false}) {
        FileWatch w(notify);
        for (const Row& r : rows) {
            std::string error;
            EXPECT_EQ(w.add(r.path, error), r.error[0] == 0) << r.path;
            EXPECT_EQ(error, r.error) << r.path;
        }
    }
}

// make clean may take the whole directory away: once it is back, the file
// built in it is handed out.
TEST_F(FileWatchTest, DirectoryRemovedAndMadeAgainIsWatchedAgain) {
    const std::string build = dir + "/build";
    std::filesystem::create_directory(build);
    make("build/fw.hex", "old build");
    FileWatch w(true);
    std::string error;
    ASSERT_TRUE(w.add(build + "/fw.hex", error)) << error;
    EXPECT_EQ(w.take_settled(0), Settled{});
    std::filesystem::remove_all(build);
    EXPECT_EQ(w.take_settled(10), Settled{});
    EXPECT_EQ(w.take_settled(10 + kSettle), Settled{0}) << "the removal is a change";
    std::filesystem::create_directory(build);
    make("build/fw.hex", "new build");
    long long now = 10 + kSettle;
    Settled got;
    for (int i = 0; i < 20 && got.empty(); ++i) {
        now += kPoll;
        got = w.take_settled(now);
    }
    EXPECT_EQ(got, Settled{0});
    // Watched by notification again: the next build needs no poll.
    make("build/fw.hex", "the build after");
    EXPECT_EQ(w.take_settled(now + 1), Settled{});
    EXPECT_EQ(w.take_settled(now + 1 + kSettle), Settled{0});
}

// A load file that is a symbolic link is rebuilt where its target is,
// which its own directory hears nothing of: it is polled.
TEST_F(FileWatchTest, SymbolicLinkIsPolled) {
    std::filesystem::create_directory(dir + "/out");
    make("out/fw.hex", "old build");
    std::filesystem::create_symlink("out/fw.hex", dir + "/fw.hex");
    FileWatch w(true);
    std::string error;
    ASSERT_TRUE(w.add(dir + "/fw.hex", error)) << error;
    EXPECT_FALSE(w.polling()) << "no notice for a link";
    EXPECT_EQ(w.take_settled(0), Settled{});
    make("out/fw.hex", "new build, longer");
    EXPECT_EQ(w.take_settled(kPoll - 1), Settled{});
    EXPECT_EQ(w.take_settled(kPoll), Settled{});
    EXPECT_EQ(w.take_settled(kPoll + kSettle), Settled{0});
}

// The name is watched, not the file first found under it: when the name
// leads elsewhere, that is a change, handed out once by the next look and
// the settling time, and from then on the builds where it leads are
// handed out, and those where it led are not. Another file in the
// directory the name left keeps its notifications.
struct NameCase {
    const char* name;
    const char* watched;
    const char* other;  // watched beside it, unchanged until the end
    void (*setup)(const std::string& dir);
    // Points the name elsewhere; the build there is handed out.
    void (*change)(const std::string& dir);
    const char* rebuilt;    // written again where the name leads now
    bool rebuilt_notified;  // in a watched directory, not behind a link
    const char* old_place;  // written where the name led: not its file
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

namespace fs = std::filesystem;

// As ln -sf does it: a new link renamed over the name.
void link_over(const std::string& target, const std::string& name) {
    fs::create_symlink(target, name + ".new");
    fs::rename(name + ".new", name);
}
void two_outputs(const std::string& dir) {
    fs::create_directory(dir + "/out1");
    fs::create_directory(dir + "/out2");
    put(dir + "/out1/fw.hex", "old build");
    put(dir + "/out2/fw.hex", "the build in out2");
    fs::create_directory_symlink("out1", dir + "/cur");
}
void file_and_target(const std::string& dir) {
    put(dir + "/fw.hex", "old build");
    fs::create_directory(dir + "/out");
    put(dir + "/out/fw.hex", "the linked build");
}
void build_tree(const std::string& dir) {
    fs::create_directories(dir + "/build/out");
    put(dir + "/build/out/fw.hex", "old build");
}
void link_to_target(const std::string& dir) { link_over("out/fw.hex", dir + "/fw.hex"); }
void point_cur_at_out2(const std::string& dir) { link_over("out2", dir + "/cur"); }
void build_moved_and_made_again(const std::string& dir) {
    fs::rename(dir + "/build", dir + "/build.old");
    fs::create_directories(dir + "/build/out");
    put(dir + "/build/out/fw.hex", "the new tree's build");
}

class FileWatchFollowsTheName : public FileWatchTest, public ::testing::WithParamInterface<std::tuple<NameCase, bool>> {
protected:
    // Steps the clock 10 ms at a time from `from` until something is
    // handed out, for at most `limit` ms; what came, and when.
    std::pair<Settled, long long> first_settled(FileWatch& w, long long from, long long limit) {
        for (long long now = from; now <= from + limit; now += 10)
            if (Settled got = w.take_settled(now); !got.empty()) return {got, now};
        return {Settled{}, from + limit};
    }
    // Nothing handed out for two seconds from `from`; the time after.
    long long quiet(FileWatch& w, long long from, const char* what) {
        auto [got, at] = first_settled(w, from, 4 * kPoll);
        EXPECT_EQ(got, Settled{}) << what << " at " << at;
        return at + 10;
    }
};

TEST_P(FileWatchFollowsTheName, ChangeAndTheBuildsAfterAreHandedOutOnce) {
    const auto& [c, notify] = GetParam();
    c.setup(dir);
    write(c.other, "other file");
    FileWatch w(notify);
    std::string error;
    ASSERT_TRUE(w.add(dir + "/" + c.other, error)) << error;
    ASSERT_TRUE(w.add(dir + "/" + c.watched, error)) << error;
    long long now = 1000;
    EXPECT_EQ(w.take_settled(now), Settled{});

    c.change(dir);
    auto [got, at] = first_settled(w, now, 3 * kPoll);
    EXPECT_EQ(got, Settled{1}) << "the name leading elsewhere";
    EXPECT_LE(at - now, kPoll + kSettle);
    now = quiet(w, at + 10, "the change handed out again");

    write(c.rebuilt, "rebuilt where the name leads now, longer");
    std::tie(got, at) = first_settled(w, now, 3 * kPoll);
    EXPECT_EQ(got, Settled{1}) << "the build where the name leads";
    EXPECT_LE(at - now, notify && c.rebuilt_notified ? kSettle : kPoll + kSettle);
    now = quiet(w, at + 10, "the build handed out again");

    if (c.old_place) {
        write(c.old_place, "a build where the name no longer leads");
        now = quiet(w, now, "a build where the name led");
    }
    write(c.other, "the other file rebuilt, longer");
    std::tie(got, at) = first_settled(w, now, 3 * kPoll);
    EXPECT_EQ(got, Settled{0}) << "the other file";
    EXPECT_LE(at - now, notify ? kSettle : kPoll + kSettle);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FileWatchFollowsTheName,
    ::testing::Combine(::testing::Values(NameCase{"FileReplacedByALink", "fw.hex", "other.hex", file_and_target,
                                                  link_to_target, "out/fw.hex", false, nullptr},
                                         NameCase{"DirectoryLinkPointedElsewhere", "cur/fw.hex", "out1/other.hex",
                                                  two_outputs, point_cur_at_out2, "out2/fw.hex", true, "out1/fw.hex"},
                                         NameCase{"DirectoryMovedAndMadeAgain", "build/out/fw.hex", "other.hex",
                                                  build_tree, build_moved_and_made_again, "build/out/fw.hex", true,
                                                  "build.old/out/fw.hex"}),
                       ::testing::Bool()),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) + (std::get<1>(test.param) ? "" : "Polled");
    });

// The wait on the keyboard and the notifications at once: it ends for a
// key, for the other descriptor, at the end of input, or at its timeout.
TEST(PosixTerminalWait, EndsForAKeyTheOtherDescriptorOrTheTimeout) {
    int keys[2], other[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(pipe(other), 0);
    const int null = open("/dev/null", O_WRONLY);
    {
        PosixTerminal t(keys[0], null);
        auto took_ms = [&](int timeout) {
            const long long start = monotonic_ns();
            t.wait_key_or(other[0], timeout);
            return (monotonic_ns() - start) / 1'000'000;
        };
        EXPECT_GE(took_ms(60), 55) << "nothing came: the timeout";
        ASSERT_EQ(write(other[1], "x", 1), 1);
        EXPECT_LT(took_ms(5000), 1000) << "the other descriptor";
        char drop;
        ASSERT_EQ(read(other[0], &drop, 1), 1);
        ASSERT_EQ(write(keys[1], "a", 1), 1);
        EXPECT_LT(took_ms(5000), 1000) << "a key";
        EXPECT_EQ(t.poll_key() & 0xFF, 'a');
        EXPECT_GE(took_ms(60), 55) << "the key taken is not seen again";
        close(keys[1]);
        EXPECT_LT(took_ms(5000), 1000) << "the end of input";
        EXPECT_TRUE(t.input_ended());
    }
    close(null);
    close(keys[0]);
    close(other[0]);
    close(other[1]);
}

}  // namespace
}  // namespace zv::platform
