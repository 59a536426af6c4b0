// The command loop, the argument parser, the error report and = as an
// operator sees them.
#include <gtest/gtest.h>

#include "main/options.h"
#include "transcript/runner.h"

namespace zv::transcript {
namespace {

std::string values(int n) {
    std::string s = "=";
    for (int i = 0; i < n; ++i) s += i ? ",1" : "1";
    return s;
}

// The usage on standard output, nothing run.
Case help_case(const char* name, std::vector<std::string> args) {
    return {.name = name, .keys = "=1\n", .screen = app::kUsage, .args = std::move(args), .plain_lines = true,
            .errors = ""};
}

Case version_case(const char* name, std::vector<std::string> args, const std::string& backend,
                  std::vector<std::pair<std::string, std::string>> env = {}) {
    return {.name = name,
            .keys = "=1\n",
            .screen = "zv 2.9\nPort access: " + backend + "\n",
            .args = std::move(args),
            .env = std::move(env),
            .plain_lines = true,
            .errors = ""};
}

// A short complaint and the hint on standard error, nothing run.
Case unknown_option_case(const char* name, std::vector<std::string> args, const std::string& option) {
    return {.name = name,
            .keys = "=1\n",
            .screen = "",
            .args = std::move(args),
            .exit_status = 2,
            .errors = "zv: unknown option '" + option + "'\nTry 'zv --help'.\n"};
}

Case escdelay_case(const char* name, const char* value, std::string errors) {
    return {.name = name,
            .keys = "QN\n",
            .screen = banner_then("P1U0>QN\n"),
            .env = {{"ESCDELAY", value}},
            .errors = std::move(errors)};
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
    // Options stand before the first command word; from there on every
    // word is command text, dashes and all.
    help_case("HelpOption", {"-h"}),
    help_case("LongHelpOption", {"--help"}),
    help_case("HelpAfterSwitch", {"/N", "--help", "=1"}),
    version_case("VersionOption", {"-V"}, "simulated units (ZVIO=sim)"),
    version_case("LongVersionOption", {"/n", "--version"}, "simulated units (ZVIO=sim)"),
    version_case("VersionOnRealPorts", {"-V"}, "parallel ports through Linux ppdev (ZVIO=parport)",
                 {{"ZVIO", "parport"}}),
    {.name = "VersionWithoutZvio",
     .keys = "",
     .screen = "zv 2.9\nPort access: simulated units (ZVIO=parport drives real ones)\n",
     .args = {"--version"},
     .plain_lines = true,
     .errors = "",
     .zvio_unset = true},
    {.name = "VersionRefusesUnknownZvio",
     .keys = "",
     .screen = "",
     .args = {"--version"},
     .env = {{"ZVIO", "lpt"}},
     .exit_status = 2,
     .errors = "zv: ZVIO=lpt is not known; use sim or parport\n"},
    unknown_option_case("UnknownShortOption", {"-x", "=1"}, "-x"),
    unknown_option_case("UnknownLongOption", {"/n", "--bogus"}, "--bogus"),
    unknown_option_case("UnknownBeforeHelp", {"-v", "--help"}, "-v"),
    {.name = "HelpAfterCommandWordIsCommandText",
     .keys = "",
     .screen = banner_then("1 = 1  = #1\nCOMMAND LINE: =1 --help \nCOMMAND ERROR NEAR \"--help\"\n"
                           "UNRECOGNIZED COMMAND CHARACTER\a\nP1U0>\n"),
     .args = {"=1", "--help"},
     .errors = ""},
    {.name = "DoubleDashEndsOptions",
     .keys = "",
     .screen = banner_then("COMMAND LINE: -h \nCOMMAND ERROR NEAR \"-h\"\nUNRECOGNIZED COMMAND CHARACTER\a\nP1U0>\n"),
     .args = {"/n", "--", "-h"},
     .errors = ""},
    // A dash before anything but a letter or a dash is command text.
    {.name = "DashWordsAreCommandText",
     .keys = "",
     .screen = banner_then("COMMAND LINE: -5 =1 \nCOMMAND ERROR NEAR \"-5\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                           "P1U0>\n"),
     .args = {"-5", "=1"},
     .errors = ""},
    {.name = "LoneDashIsCommandText",
     .keys = "",
     .screen = banner_then("COMMAND LINE: - \nCOMMAND ERROR NEAR \"-\"\nUNRECOGNIZED COMMAND CHARACTER\a\nP1U0>\n"),
     .args = {"-"},
     .errors = ""},
    // An Escape wait it does not take keeps the default and is said.
    escdelay_case("EscdelayZero", "0", ""),
    escdelay_case("EscdelayLargest", "1000", ""),
    escdelay_case("EscdelayTooLarge", "1001",
                  "zv: ESCDELAY=1001 is not 0 to 1000 milliseconds; the Escape wait stays 50 ms\n"),
    escdelay_case("EscdelayNegative", "-5",
                  "zv: ESCDELAY=-5 is not 0 to 1000 milliseconds; the Escape wait stays 50 ms\n"),
    escdelay_case("EscdelayEmpty", "", ""),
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
