// The file service: DOS text reading, errors as the system words them, and
// output that is never reported good when it is not all there.
#include "platform/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace zv::platform {
namespace {

class Files : public test_support::TempDirTest {
protected:
    // Everything a TextReader gives, with the end shown as "$" or "!".
    std::string text_of(const std::string& bytes) {
        InputFile file;
        std::string error;
        EXPECT_TRUE(file.open(make("t", bytes).c_str(), error)) << error;
        TextReader reader(file);
        std::string out;
        for (int c; (c = reader.get()) >= 0;) out += static_cast<char>(c);
        out += reader.get() == TextReader::kEnd ? "$" : "!";
        return out;
    }
};

TEST_F(Files, TextIsReadAsDosTextMode) {
    struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"P1\r\nU2\r\n", "P1\nU2\n$"}, {"a\rb\r\r\nc\r", "a\rb\r\nc\r$"},  // only a CR right before LF goes
        {"T64\n\x1a", "T64\n$"},                                           // the Ctrl-Z DOS editors wrote
        {"=1\n\x1a=2\n", "=1\n$"},                                         // nothing after it is read
        {"x\r\x1a\n", "x\r$"},         {"", "$"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.bytes), c.text) << c.bytes;
    // The reader takes 4096 bytes at a time: a CR LF split by it is still
    // one line end, and a Ctrl-Z on either side of it still ends the text.
    for (std::size_t n : {4094u, 4095u, 4096u}) {
        const std::string big(n, 'a');
        EXPECT_EQ(text_of(big + "\r\nb"), big + "\nb$") << n;
        EXPECT_EQ(text_of(big + "\x1a"
                                "b"),
                  big + "$")
            << n;
    }
}

// A place noted before any byte gives, when gone back to, the same text
// from there on: across the reader's buffer, inside a CR LF pair, after a
// lone CR and at the Ctrl-Z end.
TEST_F(Files, TextFilePlacesCanBeGoneBackTo) {
    const std::string bytes = std::string(4094, 'a') +
                              "\r\r\nb\rc\r\nd\x1a"
                              "ignored";
    TextFile file;
    std::string error;
    ASSERT_TRUE(file.open(make("t", bytes).c_str(), error)) << error;
    std::vector<uint64_t> places;
    std::string text;
    for (;;) {
        places.push_back(file.position());
        int c = file.get();
        if (c < 0) break;
        text += static_cast<char>(c);
    }
    EXPECT_EQ(text, std::string(4094, 'a') + "\r\nb\rc\nd");
    EXPECT_EQ(places[4096], 4097u);  // the LF of the CR LF pair counts with its CR
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 10 && i < 4090) continue;
        ASSERT_TRUE(file.seek(places[i]));
        std::string again;
        for (int c; (c = file.get()) >= 0;) again += static_cast<char>(c);
        EXPECT_EQ(again, text.substr(i)) << "from byte " << i;
    }
    // Opened again, the file is read from its start.
    ASSERT_TRUE(file.open(make("u", "xy").c_str(), error)) << error;
    EXPECT_EQ(file.get(), 'x');
}

TEST_F(Files, OpenAndReadErrorsComeAsTheSystemWordsThem) {
    InputFile file;
    std::string error;
    EXPECT_FALSE(file.open((dir + "/none").c_str(), error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(file.open(dir.c_str(), error));
    EXPECT_EQ(error, "Is a directory");

    // The kernel refuses reads of unmapped memory: an error in the middle
    // of reading, not an end of file.
    ASSERT_TRUE(file.open("/proc/self/mem", error)) << error;
    TextReader reader(file);
    EXPECT_EQ(reader.get(), TextReader::kError);
    EXPECT_EQ(file.error(), "Input/output error");

    ASSERT_TRUE(file.open(make("len", "12345").c_str(), error));
    EXPECT_EQ(file.length(), 5u);
    ASSERT_TRUE(file.seek(3));
    char two[2];
    EXPECT_EQ(file.read(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "45");
    EXPECT_EQ(file.read(two, 2), 0);
}

TEST_F(Files, FullDiskIsNeverReportedAsWritten) {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.create("/dev/full", error)) << error;
    EXPECT_FALSE(out.write("abc", 3));
    EXPECT_FALSE(out.close());
    EXPECT_EQ(out.error(), "No space left on device");

    OutputFile good;
    ASSERT_TRUE(good.create((dir + "/out.bin").c_str(), error));
    EXPECT_TRUE(good.write("abc", 3));
    EXPECT_TRUE(good.close());
    EXPECT_FALSE(good.create((dir + "/no/such/dir").c_str(), error));
    EXPECT_EQ(error, "No such file or directory");
}

TEST_F(Files, ReplaceLeavesTheOldFileWholeWhenItFails) {
    std::string path = make("keep.cfg", "old");
    std::string error;
    ASSERT_EQ(replace_file(path.c_str(), "new", 3, error), Replace::kDone) << error;
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");

    // A link in a loop cannot be resolved: nothing is written anywhere.
    std::string loop = dir + "/loop";
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    EXPECT_EQ(replace_file(loop.c_str(), "x", 1, error), Replace::kFailed);
    EXPECT_EQ(error, "Too many levels of symbolic links");
}

// A chain of 40 links is followed to its end, as the system opens it; one
// of 41 is a loop to the system and here.
TEST_F(Files, LinksAreFollowedAsFarAsTheSystemFollowsThem) {
    make("real", "old");
    std::string previous = "real";
    for (int n = 1; n <= 41; ++n) {
        const std::string name = "link" + std::to_string(n);
        ASSERT_EQ(symlink(previous.c_str(), (dir + "/" + name).c_str()), 0);
        previous = name;
    }
    std::string target, error;
    ASSERT_TRUE(follow_links((dir + "/link40").c_str(), target, error)) << error;
    EXPECT_EQ(target, dir + "/real");
    EXPECT_EQ(replace_file((dir + "/link40").c_str(), "new", 3, error), Replace::kDone) << error;
    EXPECT_EQ(read("real"), "new");
    EXPECT_FALSE(follow_links((dir + "/link41").c_str(), target, error));
    EXPECT_EQ(error, "Too many levels of symbolic links");
    EXPECT_EQ(replace_file((dir + "/link41").c_str(), "x", 1, error), Replace::kFailed);
    EXPECT_EQ(read("real"), "new");
}

// Every operation of a save, failing with an error a disk can give: the
// save says so with the system's words, the old file stays whole and no
// temporary is left beside it; a failure that was not injected would pass.
TEST_F(Files, EveryFailingOperationOfASaveIsReportedAndKeepsTheOldFile) {
    struct Row {
        FileFault fault;
        Replace result;
        const char* text;
    };
    const Row rows[] = {
        // The first open only reads the old file: one that cannot be read
        // is kept rather than replaced.
        {{FileOp::kOpen, EACCES}, Replace::kUnreadable, "Permission denied"},
        {{FileOp::kOpen, EMFILE, 1}, Replace::kFailed, "Too many open files"},
        {{FileOp::kWrite, ENOSPC}, Replace::kFailed, "No space left on device"},
        {{FileOp::kFsync, EIO}, Replace::kFailed, "Input/output error"},
        {{FileOp::kClose, EDQUOT}, Replace::kFailed, "Disk quota exceeded"},
        {{FileOp::kRename, EXDEV}, Replace::kFailed, "Invalid cross-device link"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string path = make("keep.cfg", "old");
        inject_file_fault(row.fault);
        std::string error;
        EXPECT_EQ(replace_file(path.c_str(), "new", 3, error), row.result);
        clear_file_faults();
        EXPECT_EQ(error, row.text);
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    }
}

// The same for a file written from start to end: a late failure (the sync,
// the close) is never reported as a good write, and `skip` lets the calls
// before the failing one through.
TEST_F(Files, OutputFileReportsEveryFailingOperation) {
    struct Row {
        FileFault fault;
        bool created;
        const char* text;
    };
    const Row rows[] = {
        {{FileOp::kOpen, ENOENT}, false, "No such file or directory"},
        {{FileOp::kWrite, EIO, 1}, true, "Input/output error"},
        {{FileOp::kFsync, ENOSPC}, true, "No space left on device"},
        {{FileOp::kClose, EIO}, true, "Input/output error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        inject_file_fault(row.fault);
        OutputFile out;
        std::string error;
        const bool created = out.create((dir + "/out.bin").c_str(), error);
        EXPECT_EQ(created, row.created);
        if (created) {
            EXPECT_TRUE(out.write("abc", 3));
            out.write("def", 3);
            EXPECT_FALSE(out.close());
            error = out.error();
        }
        clear_file_faults();
        EXPECT_EQ(error, row.text);
    }
    // Past its `times`, an operation works again.
    inject_file_fault({FileOp::kRead, EIO, 0, 1});
    InputFile in;
    std::string error;
    ASSERT_TRUE(in.open(make("in", "xy").c_str(), error));
    char buffer[4];
    EXPECT_EQ(in.read(buffer, sizeof buffer), -1);
    EXPECT_EQ(in.error(), "Input/output error");
    EXPECT_EQ(in.read(buffer, sizeof buffer), 2);
    clear_file_faults();
}

// A FIFO opens at once, writer or reader or not. A read waits for its
// writer, asking the cancel poll, and then gives what was written and the
// end; a write waits for room the same way.
TEST_F(Files, FifosNeverWaitOutsideTheCancelPoll) {
    alarm(20);  // an open that waits ends the test instead of stalling the suite
    const std::string path = dir + "/fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string error;
    OutputFile out;
    EXPECT_FALSE(out.create(path.c_str(), error));
    EXPECT_EQ(error, "No such device or address");

    InputFile in;
    ASSERT_TRUE(in.open(path.c_str(), error)) << error;
    EXPECT_FALSE(in.is_regular());
    EXPECT_FALSE(in.size_known());
    int asked = 0;
    in.set_cancel_poll([&] { return ++asked == 3; });
    char buffer[8];
    EXPECT_EQ(in.read(buffer, sizeof buffer), -1);
    EXPECT_TRUE(in.cancelled());
    EXPECT_EQ(asked, 3);

    // A writer that comes, writes and goes: its bytes, then the end.
    int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "abc", 3), 3);
    close(writer);
    EXPECT_EQ(in.read(buffer, sizeof buffer), 3);
    EXPECT_FALSE(in.cancelled());
    EXPECT_EQ(in.read(buffer, sizeof buffer), 0);
    // A stream can be placed where it is, nowhere else.
    EXPECT_TRUE(in.seek(3));
    EXPECT_FALSE(in.seek(0));
    EXPECT_EQ(in.error(), "Illegal seek");

    // A reader with room for one page that reads nothing: the write of more
    // waits, asking the poll, and is then given up.
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    ASSERT_TRUE(out.create(path.c_str(), error)) << error;
    asked = 0;
    out.set_cancel_poll([&] { return ++asked == 2; });
    const std::string page(8192, 'x');
    EXPECT_FALSE(out.write(page.data(), page.size()));
    EXPECT_TRUE(out.cancelled());
    EXPECT_FALSE(out.disk_full());
    EXPECT_EQ(asked, 2);
    out.close();
    close(reader);

    // Waiting counts as reading for the test seam.
    inject_file_fault({FileOp::kRead, EIO});
    EXPECT_EQ(in.read(buffer, sizeof buffer), -1);
    EXPECT_FALSE(in.cancelled());
    EXPECT_EQ(in.error(), "Input/output error");
    clear_file_faults();
    alarm(0);
}

// A wait for a writer that has not come asks the `unfed` poll; a wait for
// the bytes of a writer that holds the FIFO open (or waits in its own open
// for this reader), the cancel poll; a second writer that comes after the
// first went is a writer again.
TEST_F(Files, FifoWaitsTellAMissingWriterFromASilentOne) {
    alarm(20);
    const std::string path = dir + "/fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string error;
    InputFile in;
    ASSERT_TRUE(in.open(path.c_str(), error)) << error;
    int cancel_asked = 0, unfed_asked = 0;
    in.set_cancel_poll([&] { return ++cancel_asked >= 2; }, [&] { return ++unfed_asked >= 2; });
    char buffer[8];
    EXPECT_EQ(in.read(buffer, sizeof buffer), -1);
    EXPECT_TRUE(in.cancelled());
    EXPECT_EQ(unfed_asked, 2);
    EXPECT_EQ(cancel_asked, 0);

    int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    unfed_asked = 0;
    EXPECT_EQ(in.read(buffer, sizeof buffer), -1);
    EXPECT_TRUE(in.cancelled());
    EXPECT_EQ(cancel_asked, 2);
    EXPECT_EQ(unfed_asked, 0);
    close(writer);
    // Gone without a byte: the end, asking neither.
    cancel_asked = 0;
    EXPECT_EQ(in.read(buffer, sizeof buffer), 0);
    EXPECT_EQ(cancel_asked + unfed_asked, 0);

    writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(in.read(buffer, sizeof buffer), -1);
    EXPECT_EQ(cancel_asked, 2);
    EXPECT_EQ(unfed_asked, 0);
    close(writer);

    // A writer already waiting in its open for a reader, which only this
    // open lets go on, is a writer too.
    std::atomic<bool> done{false};
    std::thread blocked([&] {
        const int fd = open(path.c_str(), O_WRONLY);
        while (!done) usleep(1000);
        if (fd >= 0) close(fd);
    });
    usleep(100'000);
    InputFile again;
    ASSERT_TRUE(again.open(path.c_str(), error)) << error;
    cancel_asked = unfed_asked = 0;
    again.set_cancel_poll([&] { return ++cancel_asked >= 2; }, [&] { return ++unfed_asked >= 2; });
    EXPECT_EQ(again.read(buffer, sizeof buffer), -1);
    EXPECT_EQ(cancel_asked, 2);
    EXPECT_EQ(unfed_asked, 0);
    done = true;
    blocked.join();
    alarm(0);
}

// Whether a read would wait: never for a regular file; for a FIFO only
// while its writer is there and has written nothing more.
TEST_F(Files, InputIsReadyUnlessAReadWouldWait) {
    alarm(20);
    InputFile regular;
    std::string error;
    ASSERT_TRUE(regular.open(make("r", "").c_str(), error)) << error;
    EXPECT_TRUE(regular.input_ready());

    const std::string path = dir + "/fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    InputFile in;
    ASSERT_TRUE(in.open(path.c_str(), error)) << error;
    int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_FALSE(in.input_ready());
    ASSERT_EQ(write(writer, "ab", 2), 2);
    EXPECT_TRUE(in.input_ready());
    char buffer[8];
    EXPECT_EQ(in.read(buffer, sizeof buffer), 2);
    EXPECT_FALSE(in.input_ready());
    close(writer);
    EXPECT_TRUE(in.input_ready());  // the end is there
    EXPECT_EQ(in.read(buffer, sizeof buffer), 0);
    alarm(0);
}

// Only a regular file with bytes tells its length; the rest show theirs by
// being read.
TEST_F(Files, OnlyRegularFilesWithBytesHaveAKnownSize) {
    const struct {
        std::string path;
        bool regular, known;
    } rows[] = {
        {make("five", "12345"), true, true},
        {make("empty", ""), true, false},
        {"/proc/self/status", true, false},
        {"/dev/zero", false, false},
    };
    for (const auto& row : rows) {
        InputFile file;
        std::string error;
        ASSERT_TRUE(file.open(row.path.c_str(), error)) << row.path << ": " << error;
        EXPECT_EQ(file.is_regular(), row.regular) << row.path;
        EXPECT_EQ(file.size_known(), row.known) << row.path;
    }
}

// A full disk or quota, or the size limit, is a full disk; every other
// write error is itself.
TEST_F(Files, OnlyAFullDiskOrSizeLimitIsDiskFull) {
    const struct {
        int error;
        bool full;
    } rows[] = {{ENOSPC, true}, {EDQUOT, true}, {EFBIG, true}, {EIO, false}, {EPIPE, false}, {EBADF, false}};
    for (const auto& row : rows) {
        for (FileOp op : {FileOp::kWrite, FileOp::kFsync}) {
            SCOPED_TRACE(error_text(row.error) + (op == FileOp::kWrite ? " in write" : " in fsync"));
            OutputFile out;
            std::string error;
            ASSERT_TRUE(out.create((dir + "/out.bin").c_str(), error)) << error;
            inject_file_fault({op, row.error});
            out.write("abc", 3);
            EXPECT_FALSE(out.close());
            clear_file_faults();
            EXPECT_EQ(out.disk_full(), row.full);
            EXPECT_EQ(out.error(), error_text(row.error));
        }
    }
}

// Where a shell would have found the program: only an executable regular
// file counts, and an empty PATH entry is the current directory.
TEST_F(Files, ProgramDirectoryIsWherePathLeadsTo) {
    std::filesystem::create_directories(dir + "/lib/zv");
    std::filesystem::create_directories(dir + "/bin");
    std::filesystem::create_directories(dir + "/plain");
    make("plain/zv", "#!/bin/sh\n");
    make("bin/zv", "#!/bin/sh\n");
    std::filesystem::permissions(dir + "/bin/zv", std::filesystem::perms::owner_all);
    std::filesystem::permissions(dir + "/lib/zv", std::filesystem::perms::owner_all);
    const std::filesystem::path old_cwd = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const char* old_path = std::getenv("PATH");
    std::string saved = old_path ? old_path : "";
    struct {
        const char* path;
        const char* command;
        const char* directory;
    } cases[] = {
        {"lib:plain:bin", "zv", "bin/"},      // a directory and a file without x are passed over
        {"/nowhere:", "zv", ""},              // the current directory holds no zv
        {"/nowhere::bin", "bin/zv", "bin/"},  // a path is taken as it is, not searched
        {"", "zv", ""},
        {"/nowhere:", "bin/zv", "bin/"},
        {"nowhere", "/usr/bin/zv", "/usr/bin/"},
        {"bin", "", ""},
        {"/nowhere:bin/", "zv", "bin//"},  // an entry's own slash is kept
        {"bin//", "zv", "bin///"},
    };
    for (const auto& c : cases) {
        setenv("PATH", c.path, 1);
        EXPECT_EQ(program_directory(c.command), c.directory) << c.path << " " << c.command;
    }
    setenv("PATH", ":", 1);
    ASSERT_EQ(chdir((dir + "/bin").c_str()), 0);
    EXPECT_EQ(program_directory("zv"), "./");
    setenv("PATH", saved.c_str(), 1);
    std::filesystem::current_path(old_cwd);
}

// PATH taken apart as a shell does: each entry with a "/" after it, an
// empty one the current directory.
TEST_F(Files, PathEntriesAreDirectoriesInTheirOrder) {
    const char* old_path = std::getenv("PATH");
    const std::string saved = old_path ? old_path : "";
    const struct {
        const char* path;
        std::vector<std::string> directories;
    } cases[] = {
        {"", {"./"}},
        {":", {"./", "./"}},
        {"/nowhere::bin", {"/nowhere/", "./", "bin/"}},
        {"bin/", {"bin//"}},
        {"/nowhere:bin//", {"/nowhere/", "bin///"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        setenv("PATH", c.path, 1);
        EXPECT_EQ(path_directories(), c.directories);
    }
    unsetenv("PATH");
    EXPECT_EQ(path_directories(), std::vector<std::string>{});
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace zv::platform
