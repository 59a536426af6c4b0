// Lines from the environment, the command line and command files.
#include <gtest/gtest.h>

#include <cctype>

#include "transcript/runner.h"

namespace zv::transcript {
namespace {

const std::string kUnknownX = "COMMAND ERROR NEAR \"X\"\nUNRECOGNIZED COMMAND CHARACTER\a\n";
const std::string kTooLong = "COMMAND FILE LINE TOO LONG\a\n";
std::string bad_keyword(const std::string& word) {
    return "COMMAND ERROR NEAR \"" + word + "\"\nINVALID KEYWORD FOR THIS COMMAND\a\n";
}

// The keywords of @ and what each does to the quiet and echo flags: set,
// cleared or left as the level below had it. Each runs a file once from
// the keyboard (a first level: echo on, quiet off) and once from a file
// running quiet without echo, in lower case there.
struct FileKeyword {
    const char* keyword;
    char quiet;  // 's' set, 'c' cleared, 'u' unchanged
    char echo;
};
const FileKeyword kFileKeywords[] = {
    {"Q", 's', 'u'},  {"V", 'c', 'u'},  {"E", 'u', 's'},  {"N", 'u', 'c'},  {"QN", 's', 'c'}, {"NQ", 's', 'c'},
    {"QE", 's', 's'}, {"EQ", 's', 's'}, {"VN", 'c', 'c'}, {"NV", 'c', 'c'}, {"VE", 'c', 's'}, {"EV", 'c', 's'},
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Case every_file_keyword() {
    auto flag = [](char change, bool before) { return change == 'u' ? before : change == 's'; };
    // What the file "c" holding "Z" shows with these flags.
    auto shows = [](bool quiet, bool echo, const char* marks) {
        return std::string(echo ? std::string("c") + marks + "Z\n" : "") +
               (quiet ? "" : "All Features Deactivated for All Units\n");
    };
    std::string keys, screen, outer;
    for (const FileKeyword& k : kFileKeywords) {
        keys += std::string("@c,") + k.keyword + "\n";
        screen += std::string("P1U0>@c,") + k.keyword + "\n" + shows(flag(k.quiet, false), flag(k.echo, true), ">");
        outer += "@c," + lower(k.keyword) + "\n";
    }
    keys += "@outer,QN\n";
    screen += "P1U0>@outer,QN\n";
    for (const FileKeyword& k : kFileKeywords) screen += shows(flag(k.quiet, true), flag(k.echo, false), ">>");
    return {.name = "EveryFileKeyword",
            .setup = {.files = {{"c", "Z\n"}, {"outer", outer}}},
            .input = {.keys = keys + "@c,QV\n"},
            .expect = {.screen = banner_then(screen + "P1U0>@c,QV\n" + bad_keyword("QV") + "P1U0>\n")}};
}

const Case kCases[] = {
    every_file_keyword(),
    {.name = "StartupTextsThenFile",
     .setup = {.files = {{"init.cmd", "=3\n"}}},
     .program = {.args = {"=2"}, .env = {{"ZARVO", "  @init.cmd"}}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("2 = 2  = #2\ninit.cmd>=3\n3 = 3  = #3\nP1U0>\n")}},
    {.name = "ErrorInZarvoText",
     .program = {.args = {"=2"}, .env = {{"ZARVO", "X =1"}}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("ENVIRONMENT ZARVO = X =1\n" + kUnknownX + "2 = 2  = #2\nP1U0>\n")}},
    {.name = "ErrorInCommandLineText",
     .program = {.args = {"X"}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("COMMAND LINE: X \n" + kUnknownX + "P1U0>\n")}},
    // The line buffer holds 1998 characters: a longer start-up text is
    // refused whole, not cut into some other line.
    {.name = "ZarvoTextOf1998RunsWhole",
     .program = {.env = {{"ZARVO", "=A" + std::string(1993, ' ') + "=BC"}}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("A = A  = #10\nBC = BC = #188\nP1U0>\n")}},
    {.name = "ZarvoTextOf1999IsRefused",
     .program = {.args = {"=1"}, .env = {{"ZARVO", "=A" + std::string(1994, ' ') + "=BC"}}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("ENVIRONMENT ZARVO = =A" + std::string(1994, ' ') +
                                      "=BC\nLINE TOO LONG (AT MOST 1998 CHARACTERS)\a\n1 = 1  = #1\nP1U0>\n")}},
    // The words of the command line are joined with a blank after each.
    {.name = "CommandLineOf1998RunsWhole",
     .program = {.args = {"=A", std::string(1991, ' ') + "=BC"}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("A = A  = #10\nBC = BC = #188\nP1U0>\n")}},
    {.name = "CommandLineOf1999IsRefused",
     .program = {.args = {"=A", std::string(1992, ' ') + "=BC"}},
     .input = {.keys = "=2\r"},
     .expect = {.screen = banner_then(
                    "COMMAND LINE: =A " + std::string(1992, ' ') +
                    "=BC \nLINE TOO LONG (AT MOST 1998 CHARACTERS)\a\nP1U0>=2\n2 = 2  = #2\nP1U0>\n")}},
    {.name = "NoConfigSwitchesAreCutOut",
     .program = {.args = {"/N", "=2"}, .env = {{"ZARVO", "=1 /n"}}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("1 = 1  = #1\n2 = 2  = #2\nP1U0>\n")}},
    {.name = "SwitchMustStandAlone",
     .program = {.args = {"/n", "/n"}, .env = {{"ZARVO", "=1/n"}}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then(
                    "ENVIRONMENT ZARVO = =1/n\nCOMMAND ERROR NEAR \"=1/n\"\nINVALID VALUE ARGUMENT\a\n"
                    "COMMAND LINE: /n \nCOMMAND ERROR NEAR \"/n\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                    "P1U0>\n")}},
    {.name = "QuietWithoutEchoStillShowsErrors",
     .setup = {.files = {{"f", "=1\nX\n=2\n"}}},
     .input = {.keys = "@f,QN\n"},
     .expect = {.screen = banner_then("P1U0>@f,QN\n1 = 1  = #1\nf>X\n" + kUnknownX + "P1U0>\n")}},
    {.name = "NestedEcho",
     .setup = {.files = {{"outer", "@inner\n=2\n"}, {"inner", "=1\n"}}},
     .input = {.keys = "@outer\n"},
     .expect = {.screen = banner_then(
                    "P1U0>@outer\nouter>@inner\ninner>>=1\n1 = 1  = #1\nouter>=2\n2 = 2  = #2\nP1U0>\n")}},
    {.name = "NoEchoInheritedUntilChanged",
     .setup = {.files = {{"outer", "@inner,E\n=2\n"}, {"inner", "=1\n"}}},
     .input = {.keys = "@outer,N\n"},
     .expect = {.screen = banner_then("P1U0>@outer,N\ninner>>=1\n1 = 1  = #1\n2 = 2  = #2\nP1U0>\n")}},
    {.name = "SixthLevelIsRefused",
     .setup = {.files = {{"a1", "@a2\n=1\n"},
                         {"a2", "@a3\n"},
                         {"a3", "@a4\n"},
                         {"a4", "@a5\n"},
                         {"a5", "@a6\n"},
                         {"a6", "=6\n"}}},
     .input = {.keys = "@a1\n=9\n"},
     .expect = {.screen = banner_then("P1U0>@a1\na1>@a2\na2>>@a3\na3>>>@a4\na4>>>>@a5\na5>>>>>@a6\n"
                                      "TOO MANY COMMAND FILES OPEN\a\nP1U0>=9\n9 = 9  = #9\nP1U0>\n")}},
    // The echo names a file by at most 64 characters.
    {.name = "EchoNamesOf64",
     .setup = {.files = {{std::string(64, 'f'), "=1\n"}, {std::string(65, 'g'), "=2\n"}}},
     .input = {.keys = "@" + std::string(64, 'f') + "\n@" + std::string(65, 'g') + "\n"},
     .expect = {.screen = banner_then("P1U0>@" + std::string(64, 'f') + "\n" + std::string(64, 'f') +
                                      ">=1\n1 = 1  = #1\n" + "P1U0>@" + std::string(65, 'g') + "\n" +
                                      std::string(64, 'g') + ">=2\n2 = 2  = #2\n" + "P1U0>\n")}},
    {.name = "LastLineWithoutLineFeed",
     .setup = {.files = {{"f", "=1\n=2"}}},
     .input = {.keys = "@f\n"},
     .expect = {.screen = banner_then("P1U0>@f\nf>=1\n1 = 1  = #1\nf>=22 = 2  = #2\nP1U0>\n")}},
    {.name = "CancelBetweenFileLines",
     .setup = {.files = {{"f", "=1\n=2\n"}}},
     .input = {.keys = "@f\n\x03=5\n"},
     .expect = {.screen = banner_then("P1U0>@f\n[CANCELLED]\nP1U0>=5\n5 = 5  = #5\nP1U0>\n")}},
    {.name = "QuitInFileEndsAtOnce",
     .setup = {.files = {{"f", "QN\n=1\n"}}},
     .input = {.keys = "@f\n"},
     .expect = {.screen = banner_then("P1U0>@f\nf>QN\n")}},
    {.name = "FileErrors",
     .setup = {.files = {{"f", "=1\n"}}},
     .input = {.keys = "@missing\n@f,X\n@.\n"},
     .expect = {.screen = banner_then("P1U0>@missing\nCOMMAND ERROR NEAR \"missing\"\n"
                                      "CAN'T OPEN COMMAND FILE (No such file or directory)\a\n"
                                      "P1U0>@f,X\nCOMMAND ERROR NEAR \"X\"\nINVALID KEYWORD FOR THIS COMMAND\a\n"
                                      "P1U0>@.\nCOMMAND ERROR NEAR \".\"\nCAN'T OPEN COMMAND FILE (Is a directory)\a\n"
                                      "P1U0>\n")}},
    // A file named in quotes or in the home directory is echoed as opened,
    // in a form that types back.
    {.name = "QuotedAndHomeFileNames",
     .setup = {.files = {{"my cmds", "=1\n@~/c,E\n"}, {"h/c", "=2\n"}}},
     .program = {.env = {{"HOME", "h"}}},
     .input = {.keys = "@\"my cmds\"\n@~/c,N\n@\"~/x\\x00\"\n"},
     .expect =
         {.screen = banner_then(
              "P1U0>@\"my cmds\"\n\"my cmds\">=1\n1 = 1  = #1\n\"my cmds\">@~/c,E\n"
              "h/c>>=2\n2 = 2  = #2\nP1U0>@~/c,N\n2 = 2  = #2\n"
              "P1U0>@\"~/x\\x00\"\nCOMMAND ERROR NEAR \"\"~/x\\x00\"\"\nFILE NAME HOLDS A ZERO BYTE\a\nP1U0>\n")}},
    {.name = "ErrorClosesEveryFile",
     .setup = {.files = {{"outer", "@inner\n=2\n"}, {"inner", "X\n=1\n"}}},
     .input = {.keys = "@outer\n"},
     .expect = {.screen = banner_then("P1U0>@outer\nouter>@inner\ninner>>X\n" + kUnknownX + "P1U0>\n")}},
    // A file line holds 298 characters before its LF or CR LF, the last line
    // 299 without a line end; a longer one is refused whole rather than run
    // in pieces, and closes every file.
    {.name = "FileLinesOf298RunWhole",
     .setup = {.files = {{"a", std::string(295, ' ') + "=AB\n=1\n"}, {"b", std::string(295, ' ') + "=CD\r\n"}}},
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = "@a\n@b\n"},
     .expect = {.screen = banner_then("P1U0>@a\na>" + std::string(295, ' ') +
                                      "=AB\nAB = AB = #171\na>=1\n1 = 1  = #1\n" + "P1U0>@b\nb>" +
                                      std::string(295, ' ') + "=CD\nCD = CD = #205\nP1U0>\n")}},
    // The last line needs no line end, so it may take the line feed's place
    // (a Ctrl-Z ends the file as well).
    {.name = "LastFileLinesOf299RunWhole",
     .setup = {.files = {{"c", std::string(295, ' ') + "=EF"},
                         {"d", std::string(296, ' ') + "=AB"},
                         {"e", std::string(296, ' ') + "=CD\x1a=1\n"}}},
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = "@c\n@d\n@e\n"},
     .expect = {.screen = banner_then("P1U0>@c\nc>" + std::string(295, ' ') + "=EFEF = EF = #239\n" + "P1U0>@d\nd>" +
                                      std::string(296, ' ') + "=ABAB = AB = #171\n" + "P1U0>@e\ne>" +
                                      std::string(296, ' ') + "=CDCD = CD = #205\nP1U0>\n")}},
    {.name = "FileLinesOf299AreRefused",
     .setup = {.files = {{"o", "@a\n=3\n"},
                         {"a", ";" + std::string(298, '!') + "\n=1\n"},
                         {"b", std::string(299, '!') + "\r\n=2\r\n"},
                         {"c", std::string(300, ';')},
                         {"d", std::string(300, ';') + "\n=2\n"}}},
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = "@o\n@b\n@c\n@d\n=9\n"},
     .expect = {.screen = banner_then("P1U0>@o\no>@a\n" + std::string("a>>;") + std::string(298, '!') + "\n" +
                                      kTooLong + "P1U0>@b\nb>" + std::string(299, '!') + "\n" + kTooLong +
                                      "P1U0>@c\nc>" + std::string(299, ';') + "\n" + kTooLong + "P1U0>@d\nd>" +
                                      std::string(299, ';') + "\n" + kTooLong + "P1U0>=9\n9 = 9  = #9\nP1U0>\n"),
                .exit_status = 1}},
    // A zero byte ends the text of its line; bytes above 7Fh are no commands.
    {.name = "ZeroAndHighBytes",
     .setup = {.files = {{"f", std::string("=1\0=2\n=3\n\xff\xfe\n", 13)}}},
     .input = {.keys = "@f\n"},
     .expect = {.screen = banner_then("P1U0>@f\nf>=1\n1 = 1  = #1\nf>=3\n3 = 3  = #3\nf>\xff\xfe\n"
                                      "COMMAND ERROR NEAR \"\xff\xfe\"\nUNRECOGNIZED COMMAND CHARACTER\a\nP1U0>\n")}},
    // Command files are DOS text: CR LF ends a line like LF, and the Ctrl-Z
    // a DOS editor put at the end ends the file.
    {.name = "DosTextFile",
     .setup = {.files = {{"f", "=1\r\n=2\r\n\x1a"}}},
     .input = {.keys = "@f\n"},
     .expect = {.screen = banner_then("P1U0>@f\nf>=1\n1 = 1  = #1\nf>=2\n2 = 2  = #2\nP1U0>\n")}},
    {.name = "CtrlZEndsTheFile",
     .setup = {.files = {{"f", "=1\n\x1a=2\n"}}},
     .input = {.keys = "@f\n"},
     .expect = {.screen = banner_then("P1U0>@f\nf>=1\n1 = 1  = #1\nP1U0>\n")}},
    // A file that fails while it is read is not taken as ended: the lines
    // after the failure would silently not run, and the run fails.
    {.name = "ReadErrorIsReported",
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = "@/proc/self/mem\n"},
     .expect = {.screen = banner_then("P1U0>@/proc/self/mem\n"
                                      "ERROR READING COMMAND FILE /proc/self/mem (Input/output error)\a\nP1U0>\n"),
                .exit_status = 1}},
};

ZV_TRANSCRIPT_SUITE(Sources, kCases);

const std::string kLineTooLong = "LINE TOO LONG (AT MOST 71 CHARACTERS)\a\n";

const std::string kNoLoadFile = "COMMAND ERROR NEAR \"none.hex\"\nCAN'T OPEN LOAD FILE (No such file or directory)\a\n";

// The exit status tells a failed run from a good one only when ZVSTATUS
// asks for it; a failure anywhere in the run counts, even with good
// commands after it.
const Case kStatusCases[] = {
    {.name = "FailureLeavesStatus0ByDefault",
     .program = {.args = {"/n", "T27512", "Lnone.hex", "QN"}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("Checking P1U0 as 27512\nCOMMAND LINE: T27512 Lnone.hex QN \n" + kNoLoadFile +
                                      "P1U0>\n")}},
    {.name = "AllGoodGives0",
     .setup = {.files = {{"good.hex", ":00000001FF\n"}}},
     .program = {.args = {"/n", "T27512", "Lgood.hex", "QN"}, .env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("Checking P1U0 as 27512\nHex-File Load of all bytes from offset 0 to offset 0\n"
                                      "Load Completed with no errors (0 Bytes Loaded)\n")}},
    {.name = "FailedLoadGives1",
     .program = {.args = {"/n", "T27512", "Lnone.hex", "QN"}, .env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = "=1\nQN\n"},
     .expect = {.screen = banner_then("Checking P1U0 as 27512\nCOMMAND LINE: T27512 Lnone.hex QN \n" + kNoLoadFile +
                                      "P1U0>=1\n1 = 1  = #1\nP1U0>QN\n"),
                .exit_status = 1}},
    {.name = "ParserErrorGives1",
     .program = {.env = {{"ZVSTATUS", "yes"}}},
     .input = {.keys = "P 1\n"},
     .expect = {.screen = banner_then("P1U0>P 1\nCOMMAND ERROR NEAR \"P\"\nMISSING VALUE ARGUMENT\a\nP1U0>\n"),
                .exit_status = 1}},
    {.name = "RefusedCommandGives1",
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = "D\n"},
     .expect = {.screen = banner_then("P1U0>D\nCOMMAND ERROR NEAR \"D\"\nCURRENT EMULATOR TYPE NOT DEFINED\a\nP1U0>\n"),
                .exit_status = 1}},
    {.name = "FailureInCommandFileGives1",
     .setup = {.files = {{"f", "=1\nLnone.hex\n=2\n"}}},
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = "T2764 @f,Q\n"},
     .expect = {.screen = banner_then("P1U0>T2764 @f,Q\nChecking P1U0 as 2764\nf>=1\n1 = 1  = #1\nf>Lnone.hex\n" +
                                      kNoLoadFile + "P1U0>\n"),
                .exit_status = 1}},
    // A script's line that lost characters to the editor's limit of 71 is
    // not run: typed past it, pushed off the end in insert mode, or cut
    // from a function key's text.
    {.name = "ScriptLinesOf71Run",
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = std::string(67, ' ') + "=ABC\n" + "AB" + std::string(68, ' ') + "\x1b[H\x1b[2~=\n" +
                       "KF5,\"=AB\"\n" + std::string(68, ' ') + "\x1b[15~\n"},
     .expect = {.screen = banner_then("P1U0>" + std::string(67, ' ') + "=ABC\nABC = ABC  = #2748\n" + "P1U0>AB" +
                                      std::string(68, ' ') + "\rP1U0>=AB" + std::string(68, ' ') +
                                      std::string(70, '\b') + "\nAB = AB = #171\n" + "P1U0>KF5,\"=AB\"\n" + "P1U0>" +
                                      std::string(68, ' ') + "\rP1U0>" + std::string(68, ' ') + "\rP1U0>" +
                                      std::string(68, ' ') + "=AB\nAB = AB = #171\nP1U0>\n")}},
    {.name = "ScriptLinesOf72AreRefused",
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = std::string(67, ' ') + "=ABCD\n" + "AB" + std::string(69, ' ') + "\x1b[H\x1b[2~=\n" +
                       "KF5,\"=AB\"\n" + std::string(69, ' ') + "\x1b[15~\n"},
     .expect = {.screen = banner_then("P1U0>" + std::string(67, ' ') + "=ABC\n" + kLineTooLong + "P1U0>AB" +
                                      std::string(69, ' ') + "\rP1U0>=AB" + std::string(68, ' ') +
                                      std::string(70, '\b') + "\n" + kLineTooLong + "P1U0>KF5,\"=AB\"\n" + "P1U0>" +
                                      std::string(69, ' ') + "\rP1U0>" + std::string(69, ' ') + "\rP1U0>" +
                                      std::string(69, ' ') + "=A\n" + kLineTooLong + "P1U0>\n"),
                .exit_status = 1}},
    {.name = "Status0AsksForNothing",
     .program = {.env = {{"ZVSTATUS", "0"}}},
     .input = {.keys = "X\n"},
     .expect = {.screen = banner_then("P1U0>X\n" + kUnknownX + "P1U0>\n")}},
    {.name = "EmptyAsksForNothing",
     .program = {.env = {{"ZVSTATUS", ""}}},
     .input = {.keys = "X\n"},
     .expect = {.screen = banner_then("P1U0>X\n" + kUnknownX + "P1U0>\n")}},
};

ZV_TRANSCRIPT_SUITE(ExitStatus, kStatusCases);

}  // namespace
}  // namespace zv::transcript
