// How a scripted run ends when its output fails or a signal comes, and how
// many writes its output costs: the program runs with its standard input
// and output on pipes, sockets and devices the test holds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "transcript/runner.h"

namespace zv::transcript {
namespace {

using test_support::Child;
using test_support::Ending;
using test_support::TempDir;
using test_support::Variables;

// Starts the program in `dir` with the descriptors given as its standard
// input and output; standard error goes to dir/.errors. The test's
// descriptors are close-on-exec, so that a pipe the test closes is closed.
std::unique_ptr<Child> start(const TempDir& dir, int in, int out, const std::vector<std::string>& args,
                             const Variables& env = {}) {
    const int err = open((dir / ".errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    auto run = std::make_unique<Child>(
        test_support::Launch{.program = ZV_BINARY, .args = args, .dir = dir.path(), .env = env}, in, out, err);
    close(err);
    return run;
}

int exit_status(const Ending& end) { return end.ended && end.signal == 0 ? end.exit_status : -1; }

int open_keys(const TempDir& dir, const std::string& keys) {
    const std::string path = dir / ".keys";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (write(fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "keys not written";
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// The output of a script goes out in blocks of 64 KB, whether the keys come
// from a file or through a pipe; each record of a SOCK_SEQPACKET socket is
// one write. The transcript is the same either way.
TEST(ScriptedRun, OutputGoesOutInFewWrites) {
    std::string keys = "T2764\n";
    for (int i = 0; i < 3000; ++i) keys += i % 2 ? "=1+2\n" : "D0,20\n";
    keys += "QN\n";
    std::string transcripts[2];
    for (bool pipe_input : {false, true}) {
        SCOPED_TRACE(pipe_input ? "pipe" : "file");
        const TempDir dir("zv-run-end");
        int in = -1;
        int keys_pipe[2] = {-1, -1};
        if (pipe_input) {
            ASSERT_EQ(pipe2(keys_pipe, O_CLOEXEC), 0);
            in = keys_pipe[0];
        } else {
            in = open_keys(dir, keys);
        }
        int out[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, out), 0);
        const auto run = start(dir, in, out[1], {"/n"});
        close(out[1]);
        close(in);
        std::thread typist;
        if (pipe_input) {
            typist = std::thread([&] {
                ssize_t ignored = write(keys_pipe[1], keys.data(), keys.size());
                (void)ignored;
                close(keys_pipe[1]);
            });
        }
        std::string& screen = transcripts[pipe_input];
        int writes = 0;
        std::vector<char> buf(1 << 18);
        ssize_t n;
        while ((n = read(out[0], buf.data(), buf.size())) > 0) {
            screen.append(buf.data(), static_cast<std::size_t>(n));
            ++writes;
        }
        close(out[0]);
        if (typist.joinable()) typist.join();
        EXPECT_EQ(exit_status(run->wait(20)), 0);
        const int blocks = static_cast<int>((screen.size() + 65535) / 65536);
        EXPECT_GE(blocks, 3);
        // A pipe may run dry for a moment while its writer is at it.
        EXPECT_LE(writes, blocks + (pipe_input ? 4 : 0)) << screen.size() << " bytes";
    }
    EXPECT_TRUE(transcripts[0] == transcripts[1]);
    EXPECT_NE(transcripts[0].find("P1U0>QN\r\n"), std::string::npos);
}

// A signal from outside ends a script's run by that signal: nothing is
// saved, ZARVO.CFG is as it was, and what was shown before is in the
// transcript. SIGINT does what SIGTERM does, at the prompt and in the middle
// of a long dump.
TEST(ScriptedRun, SignalEndsTheRunAndSavesNothing) {
    const struct {
        const char* what;
        int sig;
        std::string keys;
        std::string shown;  // waited for before the signal
    } cases[] = {
        {"SIGINT at the prompt", SIGINT, "T-\nT27512\n=5\n", "5 = 5  = #5\r\nP1U0>"},
        {"SIGINT in a dump", SIGINT, "T-\nT27512\nD0,FFFFFFFF\n", "0100: FF"},
        {"SIGTERM at the prompt", SIGTERM, "T-\nT27512\n=5\n", "5 = 5  = #5\r\nP1U0>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir("zv-run-end");
        // A ZARVO.CFG with a 2764 as P1U0.
        EXPECT_EQ(exit_status(start(dir, -1, -1, {"/n", "T2764", "QY"})->wait(20)), 0);
        const std::string cfg = read_file(dir / "ZARVO.CFG");
        ASSERT_EQ(cfg.size(), 734u);
        int keys[2];
        ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
        ASSERT_EQ(write(keys[1], c.keys.data(), c.keys.size()), static_cast<ssize_t>(c.keys.size()));
        const std::string screen_path = dir / ".screen";
        int out = open(screen_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const auto run = start(dir, keys[0], out, {});
        close(out);
        close(keys[0]);
        bool seen = false;
        for (int i = 0; i < 1000 && !seen; ++i) {
            seen = read_file(screen_path).find(c.shown) != std::string::npos;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(seen) << "never shown: " << c.shown;
        const Ending end = run->end_by(c.sig, 5);
        EXPECT_TRUE(end.ended && end.signal == c.sig) << end.describe();
        close(keys[1]);
        EXPECT_TRUE(read_file(dir / "ZARVO.CFG") == cfg) << "ZARVO.CFG was changed";
        EXPECT_NE(read_file(screen_path).find("Checking P1U0 as 27512"), std::string::npos);
    }
}

// Standard output that fails ends the run: a full device with a message
// naming the reason and, with ZVSTATUS, exit status 1; a reader that has
// gone quietly, with the exit status QN would give. Nothing is saved, not
// even after QY, and a dump that would never end stops at once.
TEST(ScriptedRun, FailingOutputEndsTheRun) {
    const std::string full = "zv: cannot write standard output: No space left on device\n";
    const struct {
        const char* what;
        bool closed_pipe;  // else /dev/full
        Variables env;
        std::vector<std::string> args;
        int exit_status;
        std::string stderr_text;
    } cases[] = {
        {"full, ZVSTATUS", false, {{"ZVSTATUS", "1"}}, {"/n", "T27512", "D0,100", "QY"}, 1, full},
        {"full, QN", false, {{"ZVSTATUS", "1"}}, {"/n", "T27512", "D0,100", "QN"}, 1, full},
        {"full, no ZVSTATUS", false, {}, {"/n", "T27512", "D0,100", "QY"}, 0, full},
        {"full, in a long dump", false, {{"ZVSTATUS", "1"}}, {"/n", "T27512", "D0,FFFFFFFF", "QY"}, 1, full},
        {"closed pipe", true, {{"ZVSTATUS", "1"}}, {"/n", "T27512", "D0,FFFFFFFF", "QY"}, 0, ""},
        // A command that failed before still counts, as after QN.
        {"closed pipe after an error",
         true,
         {{"ZVSTATUS", "1"}, {"ZARVO", "X"}},
         {"/n", "T27512", "D0,FFFFFFFF", "QY"},
         1,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int out = -1, reader = -1;
        if (c.closed_pipe) {
            int fds[2];
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            out = fds[1];
            reader = fds[0];
        } else {
            out = open("/dev/full", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(out, 0);
        }
        const TempDir dir("zv-run-end");
        const auto run = start(dir, none, out, c.args, c.env);
        close(out);
        close(none);
        if (reader >= 0) {
            // head -c 100
            char first[100];
            std::size_t got = 0;
            ssize_t n;
            while (got < sizeof first && (n = read(reader, first + got, sizeof first - got)) > 0)
                got += static_cast<std::size_t>(n);
            EXPECT_EQ(got, sizeof first);
            close(reader);
        }
        const Ending end = run->wait(10);
        EXPECT_EQ(exit_status(end), c.exit_status) << end.describe();
        EXPECT_EQ(read_file(dir / ".errors"), c.stderr_text);
        EXPECT_FALSE(std::filesystem::exists(dir / "ZARVO.CFG")) << "the settings were saved";
    }
}

}  // namespace
}  // namespace zv::transcript
