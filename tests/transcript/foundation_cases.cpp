// The command loop, the argument parser, the error report and = as an
// operator sees them.
#include <gtest/gtest.h>

#include <cstdio>

#include "main/options.h"
#include "transcript/runner.h"

namespace zv::transcript {
namespace {

// Builds a = command with n values of 1: values(3) gives "=1,1,1". The comma goes before each
// value but the first, so values(40) has 39 commas and 80 characters in all. FortyValues uses 40
// and 41 to stand on either side of the argument table's limit.
std::string values(int n) {
    std::string s = "=";
    for (int i = 0; i < n; ++i) s += i ? ",1" : "1";
    return s;
}

// The usage on standard output, nothing run.
Case help_case(const char* name, std::vector<std::string> args) {
    // The "=1" in the keys is there to be ignored: if the program went on to its prompt, a banner
    // and "1 = 1  = #1" would follow the usage and the comparison would fail. The expected text
    // comes from app::usage_text() itself, so these cases hold the program to printing that text
    // but do not pin its wording.
    return {.name = name,
            .program = {.args = std::move(args)},
            .input = {.keys = "=1\n"},
            .expect = {.screen = app::usage_text(), .plain_lines = true, .errors = ""}};
}

// backend is the text expected after "Port access: ". Calls that pass no env still expect the
// ZVIO=sim wording; a case that wants ZVIO absent has to ask for it with zvio_unset, as
// VersionWithoutZvio does, and gets a different line.
Case version_case(const char* name, std::vector<std::string> args, const std::string& backend,
                  std::vector<std::pair<std::string, std::string>> env = {}) {
    // The version is spelled out here and again in VersionWithoutZvio, so a new version number has
    // to be changed in both places.
    return {.name = name,
            .program = {.args = std::move(args), .env = std::move(env)},
            .input = {.keys = "=1\n"},
            .expect = {.screen = "zv 2.9\nPort access: " + backend + "\n", .plain_lines = true, .errors = ""}};
}

// A short complaint and the hint on standard error, nothing run.
Case unknown_option_case(const char* name, std::vector<std::string> args, const std::string& option) {
    // option is passed apart from args because the word complained of need not be the first or the
    // only one: {"/n", "--bogus"} must name "--bogus", and {"-v", "--help"} must name "-v" and
    // show no usage, since the unknown option comes first.
    return {.name = name,
            .program = {.args = std::move(args)},
            .input = {.keys = "=1\n"},
            .expect = {.screen = "",
                       .exit_status = 2,
                       .errors = "zv: unknown option '" + option + "'\nTry 'zv --help'.\n"}};
}

// Runs a session that quits at once, with ESCDELAY set to value. The expected screen is the same
// for each value, so a refused setting must not stop the program; only standard error tells the
// cases apart. The callers try both ends of the accepted range, 0 and 1000, and 1001 and -5 beyond
// them.
Case escdelay_case(const char* name, const char* value, std::string errors) {
    return {.name = name,
            .program = {.env = {{"ESCDELAY", value}}},
            .input = {.keys = "QN\n"},
            .expect = {.screen = banner_then("P1U0>QN\n"), .errors = std::move(errors)}};
}

// All forty function keys by name, each pressed as an xterm sends it: the
// key's definition types "=#n" and submits it.
Case every_function_key() {
    const char* const groups[] = {"F", "S", "C", "A"};  // the xterm modifier: none, 2, 5, 3
    // Indexed by g in step with groups, so the two tables must keep the same order. Entry 0 is
    // never read, because both branches below leave the modifier out when g is 0.
    const char* const modifier[] = {"", "2", "5", "3"};
    // The first four are the letters that end the sequences of F1 to F4; the other six are numbers
    // that stand before a "~". The numbers are not consecutive: F5 is 15 but F6 is 17, so they
    // cannot be worked out from i.
    const char* const finals[] = {"P", "Q", "R", "S", "15", "17", "18", "19", "20", "21"};
    std::string definitions, keys, screen;
    // Counts through both loops from 1 to 40, so each key types a number of its own and a key
    // taken for another shows up as a wrong value. With g = 2 and i = 4, n is 25 and the key is
    // KC5.
    int n = 0;
    for (int g = 0; g < 4; ++g) {
        for (int i = 0; i < 10; ++i) {
            const std::string value = "#" + std::to_string(++n);
            // The doubled backslash puts the two characters \r into the file, not a carriage
            // return, and leaves it to the K command to read them as one. For n = 25 the line is
            // KC5,"=#25\r".
            definitions += std::string("K") + groups[g] + std::to_string(i + 1) + ",\"=" + value + "\\r\"\n";
            std::string sequence;
            // F1 to F4 change form with a modifier: plain F1 is ESC O P, while with Shift it is
            // ESC [ 1 ; 2 P. From F5 on the modifier is only inserted before the "~": ESC [ 1 5 ~
            // becomes ESC [ 1 5 ; 5 ~ with Ctrl.
            if (i < 4)
                sequence = g == 0 ? std::string("\x1bO") + finals[i] : std::string("\x1b[1;") + modifier[g] + finals[i];
            else sequence = std::string("\x1b[") + finals[i] + (g == 0 ? "" : std::string(";") + modifier[g]) + "~";
            keys += sequence;
            char shown[64];
            // The hexadecimal column is at least two wide, so values below 16 need one more space:
            // "#9 = 9  = #9" but "#25 = 19 = #25".
            std::snprintf(shown, sizeof shown, "%s = %X%s = #%d\n", value.c_str(), n, n < 16 ? " " : "", n);
            // The expected output has the prompt three times on one line, parted by carriage
            // returns, before the text the key typed. The comparison covers these redraws too, so
            // a change in how often the line editor repaints shows up here.
            screen += "P1U0>\rP1U0>\rP1U0>=" + value + "\n" + shown;
        }
    }
    // The definitions have to be loaded before the first key sequence arrives, so @keys comes
    // first in the input. With QN after the file name the K lines are not expected on the screen,
    // unlike the lines of vals.cmd in FortyValues, which is run without it.
    return {.name = "EveryFunctionKey",
            .setup = {.files = {{"keys", definitions}}},
            .input = {.keys = "@keys,QN\n" + keys + "QN\n"},
            .expect = {.screen = banner_then("P1U0>@keys,QN\n" + screen + "P1U0>QN\n")}};
}

// Every error message of the commands, each reached through the program
// once, byte for byte: the line typed, the word the marker line shows (none
// for a message without one) and the message. The lines run in this order
// in one session.
struct ErrorRow {
    // The prompt shows the port and unit that earlier rows left behind, even where their line
    // failed: "P2 T64" ends in an error, yet the next row starts at P2U0>. A row that changes port
    // or unit therefore affects the prompt of the row after it.
    const char* prompt;
    const char* line;
    const char* marked;  // nullptr: no marker line
    const char* message;
    // Comes between the echoed line and the marker or message, and must bring its own line ends.
    // Rows that leave it out get the empty default.
    const char* before = "";  // what the line shows before its error
};
// Order matters. "D" needs a unit without a type, while the rows after "U0 T64 E" rely on the 2764
// it selects, whose last address is 1FFF: E2000 starts one past it, and E1FFF,1,2 puts its second
// byte there. "@a1" nests five files and is refused at the sixth. The last row adds seven units to
// P1U0, making eight, and P100U2 is refused as the ninth.
const ErrorRow kErrorRows[] = {
    {"P1U0>", "X", "X", "UNRECOGNIZED COMMAND CHARACTER"},
    {"P1U0>", "D", "D", "CURRENT EMULATOR TYPE NOT DEFINED"},
    {"P1U0>", "P 1", "P", "MISSING VALUE ARGUMENT"},
    {"P1U0>", "P1u2", "P1u2", "INVALID VALUE ARGUMENT"},
    {"P1U0>", "P1,2", "2", "TOO MANY ARGUMENTS"},
    {"P1U0>", "@", "@", "MISSING FILENAME ARGUMENT"},
    {"P1U0>", "K,\"x\"", nullptr, "MISSING KEYWORD ARGUMENT"},
    {"P1U0>", "KF1,x", "x", "INVALID STRING ARGUMENT"},
    {"P1U0>", "@f,X", "X", "INVALID KEYWORD FOR THIS COMMAND"},
    {"P1U0>", "@none", "none", "CAN'T OPEN COMMAND FILE (No such file or directory)"},
    {"P1U0>", "@a1", nullptr, "TOO MANY COMMAND FILES OPEN", "a1>@a2\na2>>@a3\na3>>>@a4\na4>>>>@a5\na5>>>>>@a6\n"},
    {"P1U0>", "P0", "0", "INVALID PORT SELECTION"},
    {"P1U0>", "U4", "4", "INVALID UNIT SELECTION"},
    {"P1U0>", "T", nullptr, "TYPE ARGUMENT IS REQUIRED FOR THIS PORT/UNIT"},
    {"P1U0>", "TX", "X", "INVALID DEVICE TYPE KEYWORD"},
    {"P1U0>", "HZZZZ", "ZZZZ", "SORRY, NO HELP IS AVAILABLE ON THAT SUBJECT"},
    {"P1U0>", "P2 T64", nullptr, "Parallel Port DOES NOT EXIST",
     "Checking P2U0 as 2764\nCANNOT ACCESS EMULATOR ON PORT 2 UNIT 0\n"},
    {"P2U0>", "P3 T64", nullptr, "Parallel Port is NOT OPERATIONAL",
     "Checking P3U0 as 2764\nCANNOT ACCESS EMULATOR ON PORT 3 UNIT 0\n"},
    {"P3U0>", "P1 U1 T64", nullptr, "Emulator is NOT OPERATIONAL",
     "Checking P1U1 as 2764\nCANNOT ACCESS EMULATOR ON PORT 1 UNIT 1\n"},
    {"P1U1>", "U0 T64 E", nullptr, "START ARGUMENT REQUIRED, LAST COMMAND WAS NOT A SUCCESSFUL EDIT",
     "Checking P1U0 as 2764\n"},
    {"P1U0>", "E2000,1", "2000", "INVALID START ARGUMENT"},
    {"P1U0>", "E0,#256", "#256", "INVALID DATA ARGUMENT, 00 - FF REQUIRED"},
    {"P1U0>", "E1FFF,1,2", nullptr, "DATA EXTENDS PAST END OF DEFINED DEVICE"},
    {"P1U0>", "E105,1", nullptr, "UNCORRECTABLE ERROR WRITING EMULATOR RAM AT LOCATION 0105"},
    {"P1U0>", "D0,0", "0", "INVALID LENGTH ARGUMENT"},
    {"P1U0>", "D0,1,0", "0", "INVALID WIDTH ARGUMENT"},
    {"P1U0>", "F100", "100", "INVALID FILL VALUE, 00 - FF REQUIRED"},
    {"P1U0>", "Wf,0,1,N", "f", "OUTPUT FILE ALREADY EXISTS"},
    {"P1U0>", "Wno/x", "no/x", "ERROR CREATING OUTPUT FILE (No such file or directory)"},
    {"P1U0>", "W/dev/full,0,1,Y", nullptr, "OUTPUT DISK FULL", "Writing 1 bytes to file\n"},
    {"P1U0>", "L", nullptr, "LOAD FILE NAME IS REQUIRED FOR THIS UNIT"},
    {"P1U0>", "Lb.bin,0,0,2000", "2000", "INVALID TARGET ADDRESS ARGUMENT"},
    {"P1U0>", "Lnone", "none", "CAN'T OPEN LOAD FILE (No such file or directory)"},
    {"P1U0>", "Lempty", "empty", "LOAD FILE IS EMPTY"},
    {"P1U0>", "Lbig.bin", nullptr, "LOAD FILE IS TOO BIG"},
    {"P1U0>", "Lbad.hex", nullptr, "LOAD FAILURE: CHECKSUM MISMATCH (Line #2)",
     "Hex-File Load of all bytes from offset 0 to offset 0\n"},
    {"P1U0>", "Lout.hex", nullptr, "LOAD ATTEMPTED OUTSIDE OF EMULATED DEVICE (Line #1)",
     "Hex-File Load of all bytes from offset 0 to offset 0\n"},
    {"P1U0>", "C2000", "2000", "INVALID COMPARE ADDRESS"},
    {"P1U0>", "U2 T64 U3 T64 P4 U0 T64 U1 T64 U2 T64 U3 T64 P100 T64 U2 T64", nullptr, "TOO MANY EMULATOR UNITS IN USE",
     "Checking P1U2 as 2764\nChecking P1U3 as 2764\nChecking P4U0 as 2764\nChecking P4U1 as 2764\n"
     "Checking P4U2 as 2764\nChecking P4U3 as 2764\nChecking P100U3 as 2764\n"},
};

Case every_error_message() {
    // The files and the ZVSIM faults are matched to single rows. big.bin is one byte longer than
    // the 2000 hex bytes of a 2764. bad.hex has a wrong checksum in its second record, FE where FF
    // is due. out.hex has a correct one, so it fails only because its second byte falls at 2000.
    // The fault at 0105 serves the row E105,1, and ports 2 and 3 serve the P2 and P3 rows.
    Case c{.name = "EveryErrorMessage",
           .setup = {.files = {{"f", ""},
                               {"b.bin", "abcd"},
                               {"empty", ""},
                               {"big.bin", std::string(0x2001, 'x')},
                               {"bad.hex", ":0100000000FF\n:00000001FE\n"},
                               {"out.hex", ":021FFF000102DD\n:00000001FF\n"},
                               {"a1", "@a2\n"},
                               {"a2", "@a3\n"},
                               {"a3", "@a4\n"},
                               {"a4", "@a5\n"},
                               {"a5", "@a6\n"},
                               {"a6", "=6\n"}}},
           .program = {.env = {{"ZVSIM", "stuck@P1U0:0105,stuck@P1U1:3333,noport@2,busy@3"}}}};
    std::string screen;
    // Input and expected screen grow together, one row at a time. The row "P1,2" adds that line to
    // the keys, and to the screen the prompt with the line, COMMAND ERROR NEAR "2", then TOO MANY
    // ARGUMENTS with a bell before the line end.
    for (const ErrorRow& r : kErrorRows) {
        c.input.keys += std::string(r.line) + "\n";
        screen += std::string(r.prompt) + r.line + "\n" + r.before;
        if (r.marked) screen += std::string("COMMAND ERROR NEAR \"") + r.marked + "\"\n";
        screen += std::string(r.message) + "\a\n";
    }
    c.input.keys += "QN\n";
    // The closing prompt is P100U2 because the last row moved there before it was refused. A new
    // last row that leaves another port or unit selected needs this prompt changed as well.
    c.expect.screen = banner_then(screen + "P100U2>QN\n");
    return c;
}

// Built during static initialization, so the helper functions run then, before any test.
// kErrorRows holds only constants and is ready by that time. Input that ends without a quit
// command leaves a bare "P1U0>" and a line end as the last output, while one that quits shows the
// typed QN there.
const Case kCases[] = {
    every_error_message(),
    every_function_key(),
    {.name = "Calculator",
     .input = {.keys = "=10+#5,FF,-1\nQN\n"},
     .expect = {.screen = banner_then("P1U0>=10+#5,FF,-1\n"
                                      "10+#5 = 15       = #21\n"
                                      "FF    = FF       = #255\n"
                                      "-1    = FFFFFFFF = #-1\n"
                                      "P1U0>QN\n")}},
    {.name = "CalculatorForms",
     .input = {.keys = "='A\n=1,,2\n=#65536\nq\n"},
     .expect = {.screen = banner_then("P1U0>='A\n'A = 41 = #65\n"
                                      "P1U0>=1,,2\n1 = 1  = #1\n2 = 2  = #2\n"
                                      "P1U0>=#65536\n#65536 = 10000  = #65536\n"
                                      "P1U0>q\n")}},
    {.name = "ValueRunsToWhitespace",
     .input = {.keys = "p1u2\nQN\n"},
     .expect = {.screen = banner_then("P1U0>p1u2\nCOMMAND ERROR NEAR \"p1u2\"\nINVALID VALUE ARGUMENT\a\n"
                                      "P1U0>QN\n")}},
    {.name = "BlankEndsArguments",
     .input = {.keys = "P 1\nQN\n"},
     .expect = {.screen = banner_then("P1U0>P 1\nCOMMAND ERROR NEAR \"P\"\nMISSING VALUE ARGUMENT\a\n"
                                      "P1U0>QN\n")}},
    {.name = "CommentsAndBlankLines",
     .input = {.keys = ";=1\n   \n=2 ;=3\nQN\n"},
     .expect = {.screen = banner_then("P1U0>;=1\nP1U0>   \nP1U0>=2 ;=3\n2 = 2  = #2\nP1U0>QN\n")}},
    {.name = "SemicolonInsideArgument",
     .input = {.keys = "P1;U2\nQN\n"},
     .expect = {.screen = banner_then("P1U0>P1;U2\nCOMMAND ERROR NEAR \"P1;U2\"\nINVALID VALUE ARGUMENT\a\n"
                                      "P1U0>QN\n")}},
    {.name = "UnknownLetter",
     .input = {.keys = "X\nQN\n"},
     .expect = {.screen = banner_then("P1U0>X\nCOMMAND ERROR NEAR \"X\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                                      "P1U0>QN\n")}},
    {.name = "TypeNeededBeforeArguments",
     .input = {.keys = "D1G,,,,\nQN\n"},
     .expect = {.screen = banner_then("P1U0>D1G,,,,\nCOMMAND ERROR NEAR \"D1G,\"\nCURRENT EMULATOR TYPE NOT DEFINED\a\n"
                                      "P1U0>QN\n")}},
    {.name = "ErrorDropsRestOfLine",
     .input = {.keys = "=10 X =20\nQN\n"},
     .expect = {.screen = banner_then("P1U0>=10 X =20\n10 = 10 = #16\n"
                                      "COMMAND ERROR NEAR \"X\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                                      "P1U0>QN\n")}},
    {.name = "MarkerRules",
     .input = {.keys = "=,5\nP1,2\nZ5\n=1, 2\nQN\n"},
     .expect = {.screen = banner_then("P1U0>=,5\nCOMMAND ERROR NEAR \"=,\"\nMISSING VALUE ARGUMENT\a\n"
                                      "P1U0>P1,2\nCOMMAND ERROR NEAR \"2\"\nTOO MANY ARGUMENTS\a\n"
                                      "P1U0>Z5\nCOMMAND ERROR NEAR \"Z5\"\nTOO MANY ARGUMENTS\a\n"
                                      "P1U0>=1, 2\n1 = 1  = #1\n"
                                      "COMMAND ERROR NEAR \"2\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                                      "P1U0>QN\n")}},
    {.name = "QuitKeywords",
     .input = {.keys = "QX\nQ N\n"},
     .expect = {.screen = banner_then("P1U0>QX\nCOMMAND ERROR NEAR \"X\"\nINVALID KEYWORD FOR THIS COMMAND\a\n"
                                      "P1U0>Q N\n")}},
    {.name = "EndOfInputQuits",
     .input = {.keys = "=1\n"},
     .expect = {.screen = banner_then("P1U0>=1\n1 = 1  = #1\nP1U0>\n")}},
    // A script's Ctrl-Z and Ctrl-L are bytes of no meaning at the prompt
    // (on a terminal they stop the program and clear the screen).
    {.name = "CtrlZAndCtrlLMeanNothingInAScript",
     .input = {.keys = "=1\x1a"
                       "2\x0c"
                       "3\n\x1a\x0cQN\n"},
     .expect = {.screen = banner_then("P1U0>=123\n123 = 123  = #291\nP1U0>QN\n")}},
    {.name = "EmptyInput", .input = {.keys = ""}, .expect = {.screen = banner_then("P1U0>\n")}},
    // Forty values fill the argument table; a forty-first is refused.
    {.name = "FortyValues",
     .setup = {.files = {{"vals.cmd", values(40) + "\n" + values(41) + "\n"}}},
     .input = {.keys = "@vals.cmd\n"},
     .expect = {.screen = banner_then("P1U0>@vals.cmd\nvals.cmd>" + values(40) + "\n" +
                                      [] {
                                          std::string s;
                                          // Only the line with forty values adds results. The one
                                          // with forty-one is refused before its first value is
                                          // shown, so no "1 = 1" line is expected after its echo.
                                          for (int i = 0; i < 40; ++i) s += "1 = 1  = #1\n";
                                          return s;
                                      }() +
                                      "vals.cmd>" + values(41) + "\n" +
                                      "COMMAND ERROR NEAR \"1\"\nTOO MANY ARGUMENTS\a\n" + "P1U0>\n")}},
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
     .program = {.args = {"--version"}, .zvio_unset = true},
     .input = {.keys = ""},
     .expect = {.screen = "zv 2.9\nPort access: simulated units (ZVIO=parport drives real ones)\n",
                .plain_lines = true,
                .errors = ""}},
    {.name = "VersionRefusesUnknownZvio",
     .program = {.args = {"--version"}, .env = {{"ZVIO", "lpt"}}},
     .input = {.keys = ""},
     .expect = {.screen = "", .exit_status = 2, .errors = "zv: ZVIO=lpt is not known; use sim or parport\n"}},
    unknown_option_case("UnknownShortOption", {"-x", "=1"}, "-x"),
    unknown_option_case("UnknownLongOption", {"/n", "--bogus"}, "--bogus"),
    unknown_option_case("UnknownBeforeHelp", {"-v", "--help"}, "-v"),
    {.name = "HelpAfterCommandWordIsCommandText",
     .program = {.args = {"=1", "--help"}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("1 = 1  = #1\nCOMMAND LINE: =1 --help \nCOMMAND ERROR NEAR \"--help\"\n"
                                      "UNRECOGNIZED COMMAND CHARACTER\a\nP1U0>\n"),
                .errors = ""}},
    {.name = "DoubleDashEndsOptions",
     .program = {.args = {"/n", "--", "-h"}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then(
                    "COMMAND LINE: -h \nCOMMAND ERROR NEAR \"-h\"\nUNRECOGNIZED COMMAND CHARACTER\a\nP1U0>\n"),
                .errors = ""}},
    // A dash before anything but a letter or a dash is command text.
    {.name = "DashWordsAreCommandText",
     .program = {.args = {"-5", "=1"}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then(
                    "COMMAND LINE: -5 =1 \nCOMMAND ERROR NEAR \"-5\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                    "P1U0>\n"),
                .errors = ""}},
    {.name = "LoneDashIsCommandText",
     .program = {.args = {"-"}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then(
                    "COMMAND LINE: - \nCOMMAND ERROR NEAR \"-\"\nUNRECOGNIZED COMMAND CHARACTER\a\nP1U0>\n"),
                .errors = ""}},
    // An Escape wait it does not take keeps the default and is said.
    escdelay_case("EscdelayZero", "0", ""),
    escdelay_case("EscdelayLargest", "1000", ""),
    escdelay_case("EscdelayTooLarge", "1001",
                  "zv: ESCDELAY=1001 is not 0 to 1000 milliseconds; the Escape wait stays 50 ms\n"),
    escdelay_case("EscdelayNegative", "-5",
                  "zv: ESCDELAY=-5 is not 0 to 1000 milliseconds; the Escape wait stays 50 ms\n"),
    escdelay_case("EscdelayEmpty", "", ""),
    // A start-up text far longer than the line buffer is refused whole.
    {.name = "OverlongZarvoText",
     .program = {.env = {{"ZARVO", ";" + std::string(5000, 'x')}}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("ENVIRONMENT ZARVO = ;" + std::string(5000, 'x') +
                                      "\nLINE TOO LONG (AT MOST 1998 CHARACTERS)\a\nP1U0>\n")}},
    {.name = "OverlongCommandLine",
     .program = {.args = {"=1", ";" + std::string(5000, 'y')}},
     .input = {.keys = ""},
     .expect = {.screen = banner_then("COMMAND LINE: =1 ;" + std::string(5000, 'y') +
                                      " \nLINE TOO LONG (AT MOST 1998 CHARACTERS)\a\nP1U0>\n")}},
    {.name = "CommandLineText",
     .program = {.args = {"=5", "X"}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = banner_then(
                    "5 = 5  = #5\nCOMMAND LINE: =5 X \nCOMMAND ERROR NEAR \"X\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                    "P1U0>QN\n")}},
};

// The macro is given an array here and a call returning a vector in the help cases, so it has to
// go on accepting both.
ZV_TRANSCRIPT_SUITE(Foundation, kCases);

}  // namespace
}  // namespace zv::transcript
