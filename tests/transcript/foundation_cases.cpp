// The command loop, the argument parser, the error report and = as an
// operator sees them.
#include <gtest/gtest.h>

#include "transcript/runner.h"

namespace zv::transcript {
namespace {

std::string values(int n) {
    std::string s = "=";
    for (int i = 0; i < n; ++i) s += i ? ",1" : "1";
    return s;
}

const Case kCases[] = {
    {"Calculator", "=10+#5,FF,-1\nQN\n",
     banner_then("P1U0>=10+#5,FF,-1\n"
                 "10+#5 = 15       = #21\n"
                 "FF    = FF       = #255\n"
                 "-1    = FFFFFFFF = #-1\n"
                 "P1U0>QN\n")},
    {"CalculatorForms", "='A\n=1,,2\n=#65536\nq\n",
     banner_then("P1U0>='A\n'A = 41 = #65\n"
                 "P1U0>=1,,2\n1 = 1  = #1\n2 = 2  = #2\n"
                 "P1U0>=#65536\n#65536 = 10000  = #65536\n"
                 "P1U0>q\n")},
    {"ValueRunsToWhitespace", "p1u2\nQN\n",
     banner_then("P1U0>p1u2\nCOMMAND ERROR NEAR \"p1u2\"\nINVALID VALUE ARGUMENT\a\n"
                 "P1U0>QN\n")},
    {"BlankEndsArguments", "P 1\nQN\n",
     banner_then("P1U0>P 1\nCOMMAND ERROR NEAR \"P\"\nMISSING VALUE ARGUMENT\a\n"
                 "P1U0>QN\n")},
    {"CommentsAndBlankLines", ";=1\n   \n=2 ;=3\nQN\n",
     banner_then("P1U0>;=1\nP1U0>   \nP1U0>=2 ;=3\n2 = 2  = #2\nP1U0>QN\n")},
    {"SemicolonInsideArgument", "P1;U2\nQN\n",
     banner_then("P1U0>P1;U2\nCOMMAND ERROR NEAR \"P1;U2\"\nINVALID VALUE ARGUMENT\a\n"
                 "P1U0>QN\n")},
    {"UnknownLetter", "X\nQN\n",
     banner_then("P1U0>X\nCOMMAND ERROR NEAR \"X\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                 "P1U0>QN\n")},
    {"TypeNeededBeforeArguments", "D1G,,,,\nQN\n",
     banner_then("P1U0>D1G,,,,\nCOMMAND ERROR NEAR \"D1G,\"\nCURRENT EMULATOR TYPE NOT DEFINED\a\n"
                 "P1U0>QN\n")},
    {"ErrorDropsRestOfLine", "=10 X =20\nQN\n",
     banner_then("P1U0>=10 X =20\n10 = 10 = #16\n"
                 "COMMAND ERROR NEAR \"X\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                 "P1U0>QN\n")},
    {"MarkerRules", "=,5\nP1,2\nZ5\n=1, 2\nQN\n",
     banner_then("P1U0>=,5\nCOMMAND ERROR NEAR \"=,\"\nMISSING VALUE ARGUMENT\a\n"
                 "P1U0>P1,2\nCOMMAND ERROR NEAR \"2\"\nTOO MANY ARGUMENTS\a\n"
                 "P1U0>Z5\nCOMMAND ERROR NEAR \"Z5\"\nTOO MANY ARGUMENTS\a\n"
                 "P1U0>=1, 2\n1 = 1  = #1\n"
                 "COMMAND ERROR NEAR \"2\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                 "P1U0>QN\n")},
    {"QuitKeywords", "QX\nQ N\n",
     banner_then("P1U0>QX\nCOMMAND ERROR NEAR \"X\"\nINVALID KEYWORD FOR THIS COMMAND\a\n"
                 "P1U0>Q N\n")},
    {"EndOfInputQuits", "=1\n", banner_then("P1U0>=1\n1 = 1  = #1\nP1U0>\n")},
    {"EmptyInput", "", banner_then("P1U0>\n")},
    // Forty values fill the argument table; a forty-first is refused.
    {.name = "FortyValues",
     .keys = "@vals.cmd\n",
     .screen = banner_then("P1U0>@vals.cmd\nvals.cmd>" + values(40) + "\n" +
                 [] {
                     std::string s;
                     for (int i = 0; i < 40; ++i) s += "1 = 1  = #1\n";
                     return s;
                 }() +
                 "vals.cmd>" + values(41) + "\n" + "COMMAND ERROR NEAR \"1\"\nTOO MANY ARGUMENTS\a\n" +
                 "P1U0>\n"),
     .files = {{"vals.cmd", values(40) + "\n" + values(41) + "\n"}}},
    {.name = "HelpOption",
     .keys = "",
     .screen = "Usage: zv [/n] [command ...]\nInteractive control program for EPROM emulator units.\n\n"
                       "  /n           start without reading ZARVO.CFG\n"
                       "  command ...  a command line run after the ZARVO environment text\n"
                       "  --help       show this text\n  --version    show the version\n\n"
                       "Type h at the prompt for help on the commands, q to quit.\n",
     .args = {"--help"},
     .plain_lines = true},
    {.name = "VersionOption",
     .keys = "",
     .screen = "zv 2.9\n",
     .args = {"--version"},
     .plain_lines = true},
    // Only as the sole argument: otherwise it is command text like any other.
    {.name = "HelpOptionAmongOthers",
     .keys = "",
     .screen = banner_then("COMMAND LINE: --help =1 \nCOMMAND ERROR NEAR \"--help\"\n"
                                              "UNRECOGNIZED COMMAND CHARACTER\a\nP1U0>\n"),
     .args = {"--help", "=1"}},
    // A start-up text longer than the line buffer is cut to fit it.
    {.name = "OverlongZarvoText",
     .keys = "",
     .screen = banner_then("P1U0>\n"),
     .env = {{"ZARVO", ";" + std::string(5000, 'x')}}},
    {.name = "OverlongCommandLine",
     .keys = "",
     .screen = banner_then("1 = 1  = #1\nP1U0>\n"),
     .args = {"=1", ";" + std::string(5000, 'y')}},
    {.name = "CommandLineText",
     .keys = "QN\n",
     .screen = banner_then("5 = 5  = #5\nCOMMAND LINE: =5 X \nCOMMAND ERROR NEAR \"X\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                 "P1U0>QN\n"),
     .args = {"=5", "X"}},
};

ZV_TRANSCRIPT_SUITE(Foundation, kCases);

}  // namespace
}  // namespace zv::transcript
