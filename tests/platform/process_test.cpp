// Child programs: how they ended, said as the operator reads it, and the
// signals the program ignores given back to them.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <string>

namespace zv::platform {
namespace {

ChildEnd sh(const char* command) { return run_program("/bin/sh", {"sh", "-c", command}); }

TEST(RunProgram, HowTheChildEnded) {
    EXPECT_TRUE(sh("true").succeeded());
    ChildEnd three = sh("exit 3");
    EXPECT_FALSE(three.succeeded());
    EXPECT_EQ(describe(three), "exit status 3");
    EXPECT_EQ(describe(sh("kill -TERM $$")), "signal 15, Terminated");
    ChildEnd missing = run_program("/nonexistent/program", {"program"});
    EXPECT_EQ(missing.how, ChildEnd::How::kNotStarted);
    EXPECT_EQ(missing.code, ENOENT);
    EXPECT_EQ(describe(missing), "No such file or directory");
    EXPECT_EQ(describe(run_program("/", {"/"})), "Permission denied");
}

// An ignored signal would stay ignored across exec: a shell could then not
// be stopped with Ctrl-C, nor a pipeline end when its reader goes.
TEST(RunProgram, IgnoredSignalsComeBackForTheChild) {
    const struct {
        int sig;
        const char* command;
        const char* end;
    } cases[] = {
        {SIGINT, "kill -INT $$", "signal 2, Interrupt"},
        {SIGPIPE, "kill -PIPE $$", "signal 13, Broken pipe"},
        {SIGXFSZ, "kill -XFSZ $$", "signal 25, File size limit exceeded"},
    };
    for (const auto& c : cases) {
        auto old = signal(c.sig, SIG_IGN);
        EXPECT_EQ(describe(sh(c.command)), c.end);
        signal(c.sig, old);
    }
}

}  // namespace
}  // namespace zv::platform
