// !: command lines through /bin/sh and an interactive shell, reading the
// same input as the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transcript/runner.h"

namespace zv::transcript {
namespace {

// What children write keeps its bare line feeds: the program's own lines
// are given through this, the children's as they are.
std::string ours(const std::string& text) { return crlf(text); }

const std::string kFailure = "\nFAILURE EXECUTING DOS COMMAND (";
const std::string kResume = ours("\n");  // the program takes the console back

std::vector<Case> shell_cases() {
    return {
        // The rest of the line is the command's: nothing of it runs as
        // commands, and the next line does.
        {.name = "CommandLineTakesTheRestOfTheLine",
         .input = {.keys = "!echo hi; echo =1\n=2\nQN\n"},
         .expect = {.screen = ours(banner_then("P1U0>!echo hi; echo =1\n")) + "hi\n=1\n" + kResume +
                              ours("P1U0>=2\n2 = 2  = #2\nP1U0>QN\n"),
                    .plain_lines = true}},
        // Quotes are the shell's: the text after ! reaches it as typed.
        {.name = "QuotesReachTheShell",
         .input = {.keys = "!\"echo\" \"a  b\",c\n!echo \"x,y\" 'z'\n!\"ech\"o x\n=1\nQN\n"},
         .expect = {.screen = ours(banner_then("P1U0>!\"echo\" \"a  b\",c\n")) + "a  b,c\n" + kResume +
                              ours("P1U0>!echo \"x,y\" 'z'\n") + "x,y z\n" + kResume + ours("P1U0>!\"ech\"o x\n") +
                              "x\n" + kResume + ours("P1U0>=1\n1 = 1  = #1\nP1U0>QN\n"),
                    .plain_lines = true}},
        // Dashes in command words are the command's, not options.
        {.name = "DashesAfterTheFirstCommandWord",
         .program = {.args = {"T64", "!echo -x -h"}},
         .input = {.keys = "QN\n"},
         .expect = {.screen = ours(banner_then("Checking P1U0 as 2764\n")) + "-x -h\n" + kResume + ours("P1U0>QN\n"),
                    .plain_lines = true,
                    .errors = ""}},
        // The reason as the system gives it; the signals the program ignores
        // for itself end the child as they would anywhere.
        {.name = "FailuresSayWhy",
         .input = {.keys = "!exit 3 =1\n!kill -INT $$\n!kill -PIPE $$\n!kill -XFSZ $$\n=5\nQN\n"},
         .expect = {.screen = ours(
                        banner_then("P1U0>!exit 3 =1\n\n" + kFailure + "exit status 3)\a\n" + "P1U0>!kill -INT $$\n\n" +
                                    kFailure + "signal 2, Interrupt)\a\n" + "P1U0>!kill -PIPE $$\n\n" + kFailure +
                                    "signal 13, Broken pipe)\a\n" + "P1U0>!kill -XFSZ $$\n\n" + kFailure +
                                    "signal 25, File size limit exceeded)\a\n" + "P1U0>=5\n5 = 5  = #5\nP1U0>QN\n"))}},
        // A failure drops the rest of the line and closes command files.
        {.name = "ShellThatCannotStart",
         .setup = {.files = {{"more", "! =3\n=4\n"}}},
         .program = {.env = {{"SHELL", "/nonexistent/shell"}}},
         .input = {.keys = "! =1\n@more\nQN\n"},
         .expect = {.screen = banner_then("P1U0>! =1\nType 'exit' to resume ZV\n\n" + kFailure +
                                          "No such file or directory)\a\n" +
                                          "P1U0>@more\nmore>! =3\nType 'exit' to resume ZV\n\n" + kFailure +
                                          "No such file or directory)\a\nP1U0>QN\n")}},
    };
}

ZV_TRANSCRIPT_SUITE(Shell, shell_cases());

// Cases whose children read the program's input: run with the keys from a
// file and again through a pipe in small pieces.
std::vector<Case> reading_cases() {
    const std::string shell = ZV_SHELL_FIXTURE;
    std::vector<Case> once = {
        // The shell is the user's, started with no arguments; what follows
        // the blank runs after it. Its prompt shows it runs inside zv, with
        // the marker added once however many shells are started.
        {.name = "InteractiveShell",
         .program = {.env = {{"SHELL", shell}, {"PROMPT", "$p$g"}}},
         .input = {.keys = "! =1\nfirst line\n=2\n!\nsecond line\nQN\n"},
         .expect = {.screen = ours(banner_then("P1U0>! =1\nType 'exit' to resume ZV\n")) +
                              "shell with 0 arguments, PS1=[(zv) $ ] PROMPT=[$p$g$g]\nshell read: first line\n" +
                              kResume + ours("1 = 1  = #1\nP1U0>=2\n2 = 2  = #2\nP1U0>!\nType 'exit' to resume ZV\n") +
                              "shell with 0 arguments, PS1=[(zv) $ ] PROMPT=[$p$g$g]\nshell read: second line\n" +
                              kResume + ours("P1U0>QN\n"),
                    .plain_lines = true}},
        {.name = "PromptsFromNothing",
         .program = {.env = {{"SHELL", shell}, {"PS1", "# "}}},
         .input = {.keys = "!\nx\nQN\n"},
         .expect = {.screen = ours(banner_then("P1U0>!\nType 'exit' to resume ZV\n")) +
                              "shell with 0 arguments, PS1=[(zv) # ] PROMPT=[$n$g$g]\nshell read: x\n" + kResume +
                              ours("P1U0>QN\n"),
                    .plain_lines = true}},
        // A child gets exactly the bytes the program has not taken: after a
        // CR LF line end, and after a command file's poll for Ctrl-C looked
        // at the next key; the program goes on after what the child took.
        {.name = "ChildReadsWhatIsLeft",
         .setup = {.files = {{"cmds", "!read a; echo \"file got $a\"\n"}}},
         .input = {.keys = "!read a; echo \"got [$a]\"\r\nline\r\n=3\n!head -c 2\nxy=4\n@cmds\nfrom keys\n=5\nQN\n"},
         .expect = {.screen = ours(banner_then("P1U0>!read a; echo \"got [$a]\"\n")) + "got [line\r]\n" + kResume +
                              ours("P1U0>=3\n3 = 3  = #3\nP1U0>!head -c 2\n") + "xy" + kResume +
                              ours("P1U0>=4\n4 = 4  = #4\nP1U0>@cmds\ncmds>!read a; echo \"file got $a\"\n") +
                              "file got from keys\n" + kResume + ours("P1U0>=5\n5 = 5  = #5\nP1U0>QN\n"),
                    .plain_lines = true}},
    };
    std::vector<Case> both;
    for (Case c : once) {
        both.push_back(c);
        c.name += "Piped";
        c.input.pipe_piece = 3;
        both.push_back(c);
    }
    return both;
}

ZV_TRANSCRIPT_SUITE(ShellReadingInput, reading_cases());

}  // namespace
}  // namespace zv::transcript
