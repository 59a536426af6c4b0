// ! through a stand-in for the child program: what it is asked to start,
// and what the command makes of how the child ended.
#include "util/shell_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/test_session.h"
#include "util/utility_state.h"

namespace zv::util {
namespace {

std::vector<std::string> started;
platform::ChildEnd child_end{platform::ChildEnd::How::kExited, 0};

platform::ChildEnd stand_in(const char* path, const std::vector<std::string>& args) {
    // The path goes first and the arguments after it, so `false` gives /bin/sh, sh, -c, false.
    started.assign(1, path);
    started.insert(started.end(), args.begin(), args.end());
    return child_end;
}

TEST(ShellCommand, ChildProgramComesFromTheSession) {
    struct Case {
        const char* name;
        const char* arguments;  // after the command letter
        // The number is an exit status with kExited and an errno value with kNotStarted.
        platform::ChildEnd end;
        int result;
        std::vector<std::string> started;  // path, then the argument list
        const char* screen_end;
    };
    using How = platform::ChildEnd::How;
    const char* old_shell = getenv("SHELL");
    // Copied before setenv, which may invalidate the text getenv pointed to; afterwards old_shell
    // only tells unset from empty.
    const std::string saved_shell = old_shell ? old_shell : "";
    setenv("SHELL", "/bin/stand-in", 1);
    // Exit status 1 fails a command line, yet the shell ending with 3 still gives 0; it fails here
    // only when it cannot start.
    const Case cases[] = {
        {"a command line", "echo hi; ls", {How::kExited, 0}, 1, {"/bin/sh", "sh", "-c", "echo hi; ls"}, "\r\n"},
        {"a command line that fails",
         "false",
         {How::kExited, 1},
         2,
         {"/bin/sh", "sh", "-c", "false"},
         "FAILURE EXECUTING DOS COMMAND (exit status 1)\a\r\n"},
        {"the shell", "", {How::kExited, 3}, 0, {"/bin/stand-in", "/bin/stand-in"}, "\r\n"},
        {"a shell that cannot start",
         "",
         {How::kNotStarted, ENOENT},
         2,
         {"/bin/stand-in", "/bin/stand-in"},
         "FAILURE EXECUTING DOS COMMAND (No such file or directory)\a\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TestSession s;
        s.states.get<util::UtilityState>().shell.run_program = stand_in;
        child_end = c.end;
        // Without this, a run that starts nothing could pass on the previous case's record.
        started.clear();
        EXPECT_EQ(s.run(kShellCommand, c.arguments), c.result);
        EXPECT_EQ(started, c.started);
        const std::string end = c.screen_end;
        // Keeps the unsigned subtraction below from wrapping when the screen is shorter than the
        // expected end.
        ASSERT_GE(s.term.screen.size(), end.size()) << s.term.screen;
        EXPECT_EQ(s.term.screen.substr(s.term.screen.size() - end.size()), end);
    }
    if (old_shell) setenv("SHELL", saved_shell.c_str(), 1);
    else unsetenv("SHELL");
}

}  // namespace
}  // namespace zv::util
