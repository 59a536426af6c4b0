// Ports, units and types, the unit listing, and ZARVO.CFG across runs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support/temp_dir.h"
#include "transcript/config_fixture.h"
#include "transcript/runner.h"

namespace zv::transcript {
namespace {

// Runs scripted sessions of the program and compares what each one leaves: the screen, the error
// output, the exit status and the files in its directory. A Case holds one session as data: files
// to set up, arguments and environment, the keys typed, and what is expected. Small helpers build
// the expected text and the checks that run on the directory afterwards. The tables of cases are
// handed to suites, while cases that need root, extra mounts or several related runs have tests of
// their own calling run_case. The constants here must stay above the tables that join them into
// longer strings.
const std::string kHeading =
    "\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
    "No.  No.  Type  Inactive Address Feature Defaults\n\n";
// Comes after the banner and before the first prompt. The bell character is part of the expected
// bytes, so a message that no longer beeps fails the cases using this.
const std::string kInvalid = "INVALID CONFIGURATION FILE\nUsing Defaults\a\n";
// Has no newline, because the answer is echoed on the same line. Cases add "n\n" or "y\n", or a
// bare "\n" where the input ends before any answer.
const std::string kAsk = "OK to Update Configuration? (y/n): ";

// The memory line of ????? up to the count of images attached.
const std::string kMemoryLine = "\nCS: 0040  DS: 0008  SS: 0010  FREE: 0008 at ";

// The word is the rest of the command after its letter, spelled as it was typed. For PFF the
// caller passes "FF", and for QUITNY it passes "UITNY", since Q alone is the command there.
std::string error(const char* word, const char* message) {
    // Starting from a std::string is what lets the pieces be joined with +; two plain character
    // pointers cannot be added.
    return std::string("COMMAND ERROR NEAR \"") + word + "\"\n" + message + "\a\n";
}

std::string diag(int handle, int port_adrs, int rdelay, int ldelay) {
    // The spacing is literal and uneven, with three blanks after "LDelay:" and one after the other
    // labels, because the screen is compared character by character. The numbers are written in
    // decimal, so a delay of 65535 appears as 65535.
    return "     Handle: " + std::to_string(handle) + "   PortAdrs: " + std::to_string(port_adrs) +
           "   RDelay: " + std::to_string(rdelay) + "   LDelay:   " + std::to_string(ldelay) + "   Level: 0\n";
}

// Checks that the directory holds exactly these files besides the runner's.
auto only_files(std::vector<std::string> expected) {
    // The list is captured by value because the check is stored in a Case and runs after the
    // program has ended, long after this function has returned.
    return [expected](const std::string& dir) {
        // Starts empty for each call, so one check can be reused by several cases.
        std::vector<std::string> found;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                // Only these five names are passed over. Another entry, even a hidden one such as
                // a temporary file left by a save, is kept in found and makes the comparison fail.
                if (n != "." && n != ".." && n != ".keys" && n != ".screen" && n != ".errors") found.push_back(n);
            }
            closedir(d);
        }
        // readdir returns names in no fixed order, so both lists are sorted before they are
        // compared. Comparing whole vectors catches missing names as well as extra ones.
        std::sort(found.begin(), found.end());
        // A copy is needed to sort: a lambda that is not mutable sees its captures as const.
        std::vector<std::string> want = expected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(found, want);
    };
}

// Compares the whole content. Strings of this kind may hold zero bytes, which matters for
// ZARVO.CFG because it is binary; a comparison through C strings would stop at the first zero. The
// file name is added to the message when the check fails.
auto file_is(std::string name, std::string bytes) {
    return [name, bytes](const std::string& dir) { EXPECT_EQ(read_file(dir + "/" + name), bytes) << name; };
}

// A record whose settings nearly all differ from the defaults, so a lost one shows.
// TypeKeepsSettings lists it as 27256 (32768 bytes), HIGH for reset 1, 1234, TRIGGER for 'T', and
// "PROG.BIN,,800,,2": the start is left out as empty, 800 is the length in hexadecimal and 2 is
// the width.
const CfgRecord kProg{.port = 1,
                      .unit = 0,
                      .size = 32768,
                      .load_length = 0x800,
                      .load_width = 2,
                      .compare = 0x1234,
                      .feature = 'T',
                      .reset = 1,
                      .file = "PROG.BIN"};

// Settings that would have the run guess stop it before the banner: nothing
// is shown, ZARVO.CFG is neither read nor saved, no trace file is made.
Case refused(const char* name, std::vector<std::pair<std::string, std::string>> env, std::string errors) {
    // Asks for a trace so that a run which gets as far as opening one gives itself away: trace.txt
    // would then be an extra name in the directory. The environment is taken by value, so adding
    // to it changes nothing for the caller.
    env.emplace_back("ZVTRACE", "trace.txt");
    // Has the run report its outcome in the exit status. The expected value here is 2, which keeps
    // a refused start apart from a failed save, where failed_save expects 1.
    env.emplace_back("ZVSTATUS", "1");
    // The saved unit, the arguments P2 T27512 and the keys QY are all bait. A run that went on
    // would print a banner and a "Checking" line, or save a changed port and unit over this file;
    // the empty screen and the byte comparison would each show it.
    const std::string cfg = cfg_file(1, 0, {kProg});
    // Made before the Case so that it can be captured by value together with the expected bytes
    // and used once the run is over.
    auto files = only_files({"ZARVO.CFG"});
    return {.name = name,
            .setup = {.files = {{"ZARVO.CFG", cfg}}},
            .program = {.args = {"P2", "T27512"}, .env = std::move(env)},
            .input = {.keys = "QY\n"},
            .expect = {.screen = "",
                       .exit_status = 2,
                       .errors = std::move(errors),
                       .after = [files, cfg](const std::string& dir) {
                           // The name check rules out trace.txt and other new files, while the
                           // comparison after it rules out a ZARVO.CFG that was rewritten under
                           // the same name.
                           files(dir);
                           EXPECT_EQ(read_file(dir + "/ZARVO.CFG"), cfg);
                       }}};
}

// Every keyword of the type table and the type it names: the type number,
// the number without 27, the size in decimal, in hexadecimal and in KB, and
// the CMOS part numbers; "-" removes the unit.
struct TypeKeyword {
    // The text typed directly after T, without the T itself.
    const char* keyword;
    // The name the program prints after "Checking P1U0 as", which is always a 27-number even when
    // a part number such as 27C64 was typed.
    const char* type;
};
// Spellings that look alike name different types, so each needs its own row: 16 is the 2716 but
// 16K is the 27128, and 64 is the 2764 but 64K is the 27512. 1000 is read as hexadecimal, 4096
// bytes, and so gives the 2732, while 1024 is a decimal size and gives the 2708.
const TypeKeyword kTypeKeywords[] = {
    {"2708", "2708"},    {"08", "2708"},    {"1024", "2708"},   {"400", "2708"},     {"1K", "2708"},
    {"2716", "2716"},    {"16", "2716"},    {"2048", "2716"},   {"800", "2716"},     {"2K", "2716"},
    {"2732", "2732"},    {"32", "2732"},    {"4096", "2732"},   {"1000", "2732"},    {"4K", "2732"},
    {"2764", "2764"},    {"64", "2764"},    {"8192", "2764"},   {"2000", "2764"},    {"8K", "2764"},
    {"27128", "27128"},  {"128", "27128"},  {"16384", "27128"}, {"4000", "27128"},   {"16K", "27128"},
    {"27256", "27256"},  {"256", "27256"},  {"32768", "27256"}, {"8000", "27256"},   {"32K", "27256"},
    {"27512", "27512"},  {"512", "27512"},  {"65536", "27512"}, {"10000", "27512"},  {"64K", "27512"},
    {"27C16", "2716"},   {"27C32", "2732"}, {"27C64", "2764"},  {"27C128", "27128"}, {"27C256", "27256"},
    {"27C512", "27512"},
};

// Builds the keys and the expected screen side by side from the table, so a new row there is
// tested without further change. The whole table runs in one session, with expect.screen serving
// as the running text until the banner is put in front.
Case every_type_keyword() {
    Case c{.name = "EveryTypeKeyword"};
    // Each row sets the type of the same pair, P1U0, again. Only one unit is therefore in use at a
    // time, and the limit of eight that NinthUnit shows is not reached however long the table
    // grows.
    for (const TypeKeyword& k : kTypeKeywords) {
        // Commands are typed one to a line, so each gets its own prompt and its own "Checking"
        // line, and a failing keyword can be found in the transcript.
        c.input.keys += std::string("T") + k.keyword + "\n";
        // For the row 1K this adds "P1U0>T1K", the echo of the command after the prompt, and then
        // "Checking P1U0 as 2708".
        c.expect.screen += std::string("P1U0>T") + k.keyword + "\nChecking P1U0 as " + k.type + "\n";
    }
    // T- prints nothing, so the D after it is what proves that the unit is gone: it is refused
    // because no type is defined. QN then leaves without the question about saving.
    c.input.keys += "T-\nD\nQN\n";
    // The right side reads the text gathered by the loop before the assignment replaces it, so
    // banner, rows and closing commands end up in order.
    c.expect.screen = banner_then(c.expect.screen + "P1U0>T-\nP1U0>D\n" +
                                  error("D", "CURRENT EMULATOR TYPE NOT DEFINED") + "P1U0>QN\n");
    return c;
}

// Expected on the error output and not on the screen. ZVIO unset and ZVIO empty both give it,
// while ZVIO=Sim, which asks for the simulation in so many words, gives no message.
const std::string kSimulatedNotice = "zv: ZVIO is not set: the units are simulated; ZVIO=parport drives real ones\n";

// Built from the strings above, which must come first: objects in one source file are initialised
// in the order they are defined. Two numbers in the cases need care. P#888 is decimal and gives
// the prompt P378, since 888 is 378 in hexadecimal. In the listing the load defaults start after
// 41 characters and take 38 to a line, so 64 letters show as 38, then 41 blanks and the other 26.
const Case kCases[] = {
    every_type_keyword(),
    {.name = "PortSelection",
     .input = {.keys = "P4\nP100\nPFFFF\nP0\nP5\nPFF\nP10000\nP#888\nQN\n"},
     .expect = {.screen = banner_then("P1U0>P4\nP4U0>P100\nP100U0>PFFFF\nPFFFFU0>P0\n" +
                                      error("0", "INVALID PORT SELECTION") + "PFFFFU0>P5\n" +
                                      error("5", "INVALID PORT SELECTION") + "PFFFFU0>PFF\n" +
                                      error("FF", "INVALID PORT SELECTION") + "PFFFFU0>P10000\n" +
                                      error("10000", "INVALID PORT SELECTION") + "PFFFFU0>P#888\nP378U0>QN\n")}},
    {.name = "UnitSelection",
     .input = {.keys = "p1 u2\nU3\nU4\nU-1\nQN\n"},
     .expect = {.screen = banner_then("P1U0>p1 u2\nP1U2>U3\nP1U3>U4\n" + error("4", "INVALID UNIT SELECTION") +
                                      "P1U3>U-1\n" + error("-1", "INVALID UNIT SELECTION") + "P1U3>QN\n")}},
    {.name = "TypeKeywords",
     .input = {.keys = "T\nT-\nTX\nU0 T64k U1 T64 U2 t1K U3 T400\n?\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T\nTYPE ARGUMENT IS REQUIRED FOR THIS PORT/UNIT\a\nP1U0>T-\nP1U0>TX\n" +
                    error("X", "INVALID DEVICE TYPE KEYWORD") +
                    "P1U0>U0 T64k U1 T64 U2 t1K U3 T400\n"
                    "Checking P1U0 as 27512\nChecking P1U1 as 2764\nChecking P1U2 as 2708\nChecking P1U3 as 2708\n"
                    "P1U3>?\n" +
                    kHeading +
                    "1    0    27512 LOW      0000    (none)  (none)\n"
                    "1    1    2764  LOW      0000    (none)  (none)\n"
                    "1    2    2708  LOW      0000    (none)  (none)\n"
                    "1    3    2708  LOW      0000    (none)  (none)\n"
                    "P1U3>QN\n")}},
    // The CMOS part numbers name the same types; the listing shows the
    // table's name.
    {.name = "CmosTypeNames",
     .input = {.keys = "T27C16 U1 t27c32 U2 T27c64 U3 t27C128\n?\nT27C256 U2 t27c256 U1 T27C512 U0 "
                       "t27c512\n?\nT27C08\nT27C8\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T27C16 U1 t27c32 U2 T27c64 U3 t27C128\nChecking P1U0 as 2716\nChecking P1U1 as 2732\n"
                    "Checking P1U2 as 2764\nChecking P1U3 as 27128\nP1U3>?\n" +
                    kHeading +
                    "1    0    2716  LOW      0000    (none)  (none)\n"
                    "1    1    2732  LOW      0000    (none)  (none)\n"
                    "1    2    2764  LOW      0000    (none)  (none)\n"
                    "1    3    27128 LOW      0000    (none)  (none)\n"
                    "P1U3>T27C256 U2 t27c256 U1 T27C512 U0 t27c512\nChecking P1U3 as 27256\nChecking P1U2 as 27256\n"
                    "Checking P1U1 as 27512\nChecking P1U0 as 27512\nP1U0>?\n" +
                    kHeading +
                    "1    0    27512 LOW      0000    (none)  (none)\n"
                    "1    1    27512 LOW      0000    (none)  (none)\n"
                    "1    2    27256 LOW      0000    (none)  (none)\n"
                    "1    3    27256 LOW      0000    (none)  (none)\n"
                    "P1U0>T27C08\n" +
                    error("27C08", "INVALID DEVICE TYPE KEYWORD") + "P1U0>T27C8\n" +
                    error("27C8", "INVALID DEVICE TYPE KEYWORD") + "P1U0>QN\n")}},
    {.name = "NinthUnit",
     .input = {.keys = "U0 T2764 U1 T2764 U2 T2764 U3 T2764\nP2 U0 T2764 U1 T2764 U2 T2764 U3 T2764\nP3 T2764\nP2 "
                       "T-\nP3 T2764\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>U0 T2764 U1 T2764 U2 T2764 U3 T2764\n"
                    "Checking P1U0 as 2764\nChecking P1U1 as 2764\nChecking P1U2 as 2764\nChecking P1U3 as 2764\n"
                    "P1U3>P2 U0 T2764 U1 T2764 U2 T2764 U3 T2764\n"
                    "Checking P2U0 as 2764\nChecking P2U1 as 2764\nChecking P2U2 as 2764\nChecking P2U3 as 2764\n"
                    "P2U3>P3 T2764\nTOO MANY EMULATOR UNITS IN USE\a\nP3U3>P2 T-\nP2U3>P3 T2764\n"
                    "Checking P3U3 as 2764\nP3U3>QN\n")}},
    // A new type keeps every other setting of the unit; T alone checks it again.
    {.name = "TypeKeepsSettings",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {kProg})}}},
     .input = {.keys = "?\nT2716\nT\n?\nQN\n"},
     .expect = {.screen = banner_then("Checking P1U0 as 27256\nP1U0>?\n" + kHeading +
                                      "1    0    27256 HIGH     1234    TRIGGER PROG.BIN,,800,,2\n"
                                      "P1U0>T2716\nChecking P1U0 as 2716\nP1U0>T\nChecking P1U0 as 2716\nP1U0>?\n" +
                                      kHeading +
                                      "1    0    2716  HIGH     1234    TRIGGER PROG.BIN,,800,,2\nP1U0>QN\n")}},
    {.name = "ListingColumnsAndLoadDefaults",
     .setup = {.files = {{"ZARVO.CFG",
                          cfg_file(3, 1,
                                   {{.port = 1, .unit = 0, .size = 1024, .load_width = 1, .file = "PROG.HEX"},
                                    {.port = 1,
                                     .unit = 1,
                                     .size = 65536,
                                     .load_start = 0x100,
                                     .compare = 0xFFFF,
                                     .feature = 'X',
                                     .file = "PROG.BIN"},
                                    {.port = 2,
                                     .unit = 2,
                                     .size = 8192,
                                     .load_start = 1,
                                     .load_width = 3,
                                     .compare = 5,
                                     .feature = 'S',
                                     .reset = 7,
                                     .file = std::string(64, 'L')}})}}},
     .input = {.keys = "?\n??\n?X\nQN\n"},
     .expect = {.screen = banner_then("Checking P1U0 as 2708\nChecking P1U1 as 27512\nChecking P2U2 as 2764\nP3U1>?\n" +
                                      kHeading +
                                      "1    0    2708  LOW      0000    (none)  PROG.HEX\n"
                                      "1    1    27512 LOW      FFFF    (none)  PROG.BIN,100\n"
                                      "2    2    2764  HIGH     0005    SNAP    " +
                                      std::string(38, 'L') + "\n" + std::string(41, ' ') + std::string(26, 'L') +
                                      ",1,,,3\n"
                                      "3    1    (none)\n"
                                      "P3U1>??\n" +
                                      error("?", "INVALID KEYWORD FOR THIS COMMAND") + "P3U1>?X\n" +
                                      error("X", "INVALID KEYWORD FOR THIS COMMAND") + "P3U1>QN\n")}},
    // Load defaults of 38 characters fit the unit's line; one more goes on
    // under the column.
    {.name = "LoadDefaultsOf38FitTheLine",
     .setup = {.files = {{"ZARVO.CFG",
                          cfg_file(1, 0,
                                   {{.port = 1, .unit = 0, .size = 8192, .file = std::string(38, 'a')},
                                    {.port = 1, .unit = 1, .size = 8192, .file = std::string(39, 'b')}})}}},
     .input = {.keys = "?\nQN\n"},
     .expect = {.screen = banner_then("Checking P1U0 as 2764\nChecking P1U1 as 2764\nP1U0>?\n" + kHeading +
                                      "1    0    2764  LOW      0000    (none)  " + std::string(38, 'a') +
                                      "\n"
                                      "1    1    2764  LOW      0000    (none)  " +
                                      std::string(38, 'b') + "\n" + std::string(41, ' ') + "b\nP1U0>QN\n")}},
    {.name = "DiagnosticForm",
     .input = {.keys = "T2764 P2 U1 T16k\n?????\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T2764 P2 U1 T16k\nChecking P1U0 as 2764\nChecking P2U1 as 27128\nP2U1>?????\n" + kHeading +
                    "1    0    2764  LOW      0000    (none)  (none)\n" + diag(0, 1, 2, 2) +
                    "2    1    27128 LOW      0000    (none)  (none)\n" + diag(1, 2, 2, 2) +
                    "\nCS: ####  DS: ####  SS: ####  FREE: #### at 0002\nP2U1>QN\n"),
                .mask_memory_figures = true}},
    // The memory line holds the program's fixed sizes, the same in every
    // run and after anything a run does: the largest image (64 KB), the
    // write-combining buffer (8 KB), the handle table (16) and the unit
    // slots (8); then the images attached.
    {.name = "DiagnosticMemoryLineRepeats",
     .input = {.keys = "?????\nT2764\nL/dev/zero,,100\n?????\n?????\nQN\n"},
     .expect = {.screen = banner_then("P1U0>?????\n" + kHeading + "1    0    (none)\n" + kMemoryLine +
                                      "0000\n"
                                      "P1U0>T2764\nChecking P1U0 as 2764\nP1U0>L/dev/zero,,100\n"
                                      "Binary-File Load of 100 bytes from offset 0 to offset 0\n"
                                      "Load Completed with no errors (100 Bytes Loaded)\n" +
                                      "P1U0>?????\n" + kHeading +
                                      "1    0    2764  LOW      0000    (none)  /dev/zero,,100\n" + diag(0, 1, 2, 2) +
                                      kMemoryLine + "0001\n" + "P1U0>?????\n" + kHeading +
                                      "1    0    2764  LOW      0000    (none)  /dev/zero,,100\n" + diag(0, 1, 2, 2) +
                                      kMemoryLine + "0001\nP1U0>QN\n")}},
    {.name = "FailedOpeningFreesThePair",
     .program = {.env = {{"ZVSIM", "stuck@P1U0:3333,noport@2,busy@3"}}},
     .input = {.keys = "T2764\nD\nP2 T2764\nP3 T2764\nP4 U3 T2764\nQN\n"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nCANNOT ACCESS EMULATOR ON PORT 1 UNIT 0\n"
                                      "Emulator is NOT OPERATIONAL\a\nP1U0>D\n" +
                                      error("D", "CURRENT EMULATOR TYPE NOT DEFINED") +
                                      "P1U0>P2 T2764\nChecking P2U0 as 2764\nCANNOT ACCESS EMULATOR ON PORT 2 UNIT 0\n"
                                      "Parallel Port DOES NOT EXIST\a\n"
                                      "P2U0>P3 T2764\nChecking P3U0 as 2764\nCANNOT ACCESS EMULATOR ON PORT 3 UNIT 0\n"
                                      "Parallel Port is NOT OPERATIONAL\a\n"
                                      "P3U0>P4 U3 T2764\nChecking P4U3 as 2764\nP4U3>QN\n")}},
    {.name = "QuietFilesSilenceChecking",
     .setup = {.files = {{"outer", "T2764\n@inner,V\nU2 T2764\n"}, {"inner", "U1 T2764\n"}}},
     .input = {.keys = "@outer,Q\n"},
     .expect = {.screen = banner_then(
                    "P1U0>@outer,Q\nouter>T2764\nouter>@inner,V\ninner>>U1 T2764\nChecking P1U1 as 2764\n"
                    "outer>U2 T2764\nP1U2>\n")}},
    // Where the units are: said when it was not asked for, refused when it
    // cannot be had; a run never goes on to stand for what was asked.
    refused("UnknownZvioStopsTheRun", {{"ZVIO", "parprt"}}, "zv: ZVIO=parprt is not known; use sim or parport\n"),
    refused("UnreadableZvsimStopsTheRun", {{"ZVSIM", "noport@2,stuck@P1,zap"}},
            "zv: ZVSIM: cannot read \"stuck@P1\", \"zap\" (entries are stuck@PxUy:ADDR, flaky@PxUy:ADDR:N, "
            "noport@P, busy@P or access@Tus / access@Tns (T decimal), numbers in hexadecimal)\n"),
    refused("UnreadableZvsimWithZvioUnset", {{"ZVSIM", "stuck@P1U4:0"}},
            "zv: ZVSIM: cannot read \"stuck@P1U4:0\" (entries are stuck@PxUy:ADDR, flaky@PxUy:ADDR:N, "
            "noport@P, busy@P or access@Tus / access@Tns (T decimal), numbers in hexadecimal)\n"),
    {.name = "ZvioUnsetIsSaidOnce",
     .program = {.zvio_unset = true},
     .input = {.keys = "T2708\nQN\n"},
     .expect = {.screen = banner_then("P1U0>T2708\nChecking P1U0 as 2708\nP1U0>QN\n"), .errors = kSimulatedNotice}},
    {.name = "EmptyZvioIsUnset",
     .program = {.env = {{"ZVIO", ""}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = banner_then("P1U0>QN\n"), .errors = kSimulatedNotice}},
    {.name = "ZvioSimIsSilent",
     .program = {.env = {{"ZVIO", "Sim"}, {"ZVSIM", "noport@2"}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = banner_then("P1U0>QN\n"), .errors = ""}},
    {.name = "ZvsimIsIgnoredOnRealPorts",
     .program = {.env = {{"ZVIO", "parport"}, {"ZVSIM", "zap"}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = banner_then("P1U0>QN\n"),
                .errors = "zv: ZVSIM is ignored: ZVIO=parport drives the real parallel ports\n"}},
    {.name = "UnwritableTraceIsSaid",
     .program = {.env = {{"ZVTRACE", "nowhere/trace.txt"}}},
     .input = {.keys = "T2708\nQN\n"},
     .expect = {.screen = banner_then("P1U0>T2708\nChecking P1U0 as 2708\nP1U0>QN\n"),
                .errors =
                    "zv: ZVTRACE: cannot open nowhere/trace.txt for appending (No such file or directory); no trace "
                    "is written\n"}},

    // Settings across runs.
    {.name = "FirstRunAsksNothing",
     .input = {.keys = "Q\n"},
     .expect = {.screen = banner_then("P1U0>Q\n"), .after = only_files({})}},
    {.name = "DeclineLeavesNoFile",
     .input = {.keys = "T2764\nQ\nn\n"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>Q\n" + kAsk + "n\n"),
                .after = only_files({})}},
    {.name = "AcceptWritesTheBlockAndKeys",
     .input = {.keys = "T2764 P2 U3 KF4,\"d 0\\r\" KC10,\"\\x01\"\nQ\ny\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T2764 P2 U3 KF4,\"d 0\\r\" KC10,\"\\x01\"\nChecking P1U0 as 2764\nP2U3>Q\n" + kAsk + "y\n"),
                .after =
                    [](const std::string& dir) {
                        // P2U3 is selected but has no type, so it appears only in the header as 2,
                        // 3, and the one record is P1U0. F4 is stored under 0x3E00 and C10 under
                        // 0x6700. The typed escapes are stored as the bytes they stand for: \r as
                        // one carriage return and \x01 as one byte of value 1.
                        file_is("ZARVO.CFG", cfg_file(2, 3, {{.port = 1, .unit = 0, .size = 8192}},
                                                      {{0x3E00, "d 0\r"}, {0x6700, "\x01"}}))(dir);
                        // Saving may leave nothing else in the directory, such as a temporary file
                        // beside the finished one. Both helpers return a check, which is why each
                        // is called a second time with dir.
                        only_files({"ZARVO.CFG"})(dir);
                    }}},
    {.name = "NoAnswerAtEndOfInputSavesNothing",
     .input = {.keys = "T2764\nQ\n"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>Q\n" + kAsk + "\n"),
                .after = only_files({})}},
    // Only Enter answers the question: input that ends after the Y is no.
    {.name = "AnswerWithoutEnterSavesNothing",
     .input = {.keys = "T2764\nQ\ny"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>Q\n" + kAsk + "y\n"),
                .after = only_files({})}},
    // A last line without Enter runs as a shell would run it.
    {.name = "LastLineWithoutEnterRuns",
     .input = {.keys = "T2764\nQY"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>QY\n"),
                .after = file_is("ZARVO.CFG", cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 8192}}))}},
    // After a damaged header the defaults hold, and T takes P1U0.
    {.name = "TypeAfterHeaderWithPortZero",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(0, 0, {})}}},
     .input = {.keys = "T64\n?\nQN\n"},
     .expect = {.screen = banner_then(kInvalid + "P1U0>T64\nChecking P1U0 as 2764\nP1U0>?\n" + kHeading +
                                      "1    0    2764  LOW      0000    (none)  (none)\nP1U0>QN\n")}},
    // A definition the file could not give back is refused, so every saved
    // file loads again.
    {.name = "KeyDefinitionTooLongIsRefused",
     .setup = {.files = {{"k", "KF4,\"" + std::string(100, 'k') + "\"\n"}}},
     .input = {.keys = "@k\nQY\n"},
     .expect = {.screen = banner_then("P1U0>@k\nk>KF4,\"" + std::string(100, 'k') + "\"\nCOMMAND ERROR NEAR \"\"" +
                                      std::string(100, 'k') +
                                      "\"\"\nDEFINITION TOO LONG (AT MOST 99 CHARACTERS)\a\nP1U0>QY\n"),
                .after = only_files({"k"})}},
    {.name = "QuitYesSavesWithoutAsking",
     .input = {.keys = "T2764\nQUITY\n"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>QUITY\n"),
                .after = file_is("ZARVO.CFG", cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 8192}}))}},
    // The other keywords of Q: QUIT asks as Q alone does, N never saves, Y
    // saves without asking; letter case does not matter.
    {.name = "QuitAsksAsQDoes",
     .input = {.keys = "T2764\nquit\nn\n"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>quit\n" + kAsk + "n\n"),
                .after = only_files({})}},
    {.name = "QuitNNeverSaves",
     .input = {.keys = "T2764\nqn\n"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>qn\n"), .after = only_files({})}},
    {.name = "QuitYSavesWithoutAsking",
     .input = {.keys = "T2764\nqY\n"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>qY\n"),
                .after = file_is("ZARVO.CFG", cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 8192}}))}},
    {.name = "QuitKeywordsAreWholeWords",
     .input = {.keys = "T2764\nQU\nQUITNY\nQYN\nQN\n"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>QU\n" +
                                      error("U", "INVALID KEYWORD FOR THIS COMMAND") + "P1U0>QUITNY\n" +
                                      error("UITNY", "INVALID KEYWORD FOR THIS COMMAND") + "P1U0>QYN\n" +
                                      error("YN", "INVALID KEYWORD FOR THIS COMMAND") + "P1U0>QN\n"),
                .after = only_files({})}},
    {.name = "QuitNoNeverSaves",
     .input = {.keys = "T2764\nQUITN\n"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>QUITN\n"), .after = only_files({})}},
    {.name = "EndOfInputSavesNothing",
     .input = {.keys = "T2764\n"},
     .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>\n"), .after = only_files({})}},
    // A file written as the layout says loads, opens its units, restores the
    // selection, and leaving unchanged asks nothing and leaves it as it was.
    {.name = "FileLoadsAndStaysUntouched",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(2, 1,
                                                {{.port = 1, .unit = 0, .size = 8192},
                                                 {},
                                                 {.port = 2,
                                                  .unit = 1,
                                                  .size = 65536,
                                                  .dump_address = 0x40,
                                                  .feature = 'C',
                                                  .file = "P.HEX"}},
                                                {{0x3B00, "d\r"}})}}},
     .input = {.keys = "?\nP1 U0 P2 U1\nQ\n"},
     .expect = {.screen = banner_then("Checking P1U0 as 2764\nChecking P2U1 as 27512\nP2U1>?\n" + kHeading +
                                      "1    0    2764  LOW      0000    (none)  (none)\n"
                                      "2    1    27512 LOW      0000    COMPARE P.HEX\n"
                                      "P2U1>P1 U0 P2 U1\nP2U1>Q\n"),
                .after = file_is(
                    "ZARVO.CFG",
                    cfg_file(
                        2, 1,
                        {{.port = 1, .unit = 0, .size = 8192},
                         {},
                         {.port = 2, .unit = 1, .size = 65536, .dump_address = 0x40, .feature = 'C', .file = "P.HEX"}},
                        {{0x3B00, "d\r"}}))}},
    // The last port and unit P and U accept are saved and load back, with
    // every unit and key of the file.
    {.name = "LastPortAndUnitLoadBack",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(0xFFFF, 3,
                                                {{.port = 4, .unit = 3, .size = 1024},
                                                 {.port = 0xFFFF, .unit = 3, .size = 65536, .file = "A.HEX"}},
                                                {{0x3E00, "d 0\r"}})}}},
     .input = {.keys = "?\nK\nQ\n"},
     .expect = {.screen = banner_then(
                    "Checking P4U3 as 2708\nChecking PFFFFU3 as 27512\nPFFFFU3>?\n" + kHeading +
                    "4    3    2708  LOW      0000    (none)  (none)\n"
                    "FFFF 3    27512 LOW      0000    (none)  A.HEX\n"
                    "PFFFFU3>K\n\nCurrently Defined Function Keys are:\n\nF1  \"\\rc%0 m\\r\"\nF2  \" as m\\r\"\n"
                    "F3  \" at m\\r\"\nF4  \"d 0\\r\"\nF10 \"qn\\r\"\n\nPFFFFU3>Q\n"),
                .after = file_is("ZARVO.CFG", cfg_file(0xFFFF, 3,
                                                       {{.port = 4, .unit = 3, .size = 1024},
                                                        {.port = 0xFFFF, .unit = 3, .size = 65536, .file = "A.HEX"}},
                                                       {{0x3E00, "d 0\r"}}))}},
    {.name = "NoConfigSwitchSkipsTheFile",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(2, 1, {{.port = 1, .unit = 0, .size = 8192}})}}},
     .program = {.args = {"/n"}},
     .input = {.keys = "Q\n"},
     .expect = {.screen = banner_then("P1U0>Q\n")}},
    {.name = "UnitThatCannotOpenIsDropped",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 8192}})}}},
     .program = {.env = {{"ZVSIM", "noport@1"}}},
     .input = {.keys = "?\nQ\nn\n"},
     .expect = {.screen = banner_then(
                    "Checking P1U0 as 2764\nCANNOT ACCESS EMULATOR ON PORT 1 UNIT 0\nParallel Port DOES NOT EXIST\a\n"
                    "P1U0>?\n" +
                    kHeading + "1    0    (none)\nP1U0>Q\n" + kAsk + "n\n")}},
    // Both its port and its unit are cleared, which makes the record free
    // (its other fields stay): a unit left in it would be saved as in use.
    {.name = "UnitTwoThatCannotOpenIsDropped",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {{.port = 1, .unit = 2, .size = 8192}})}}},
     .program = {.env = {{"ZVSIM", "noport@1"}}},
     .input = {.keys = "?\nQY\n"},
     .expect = {.screen = banner_then(
                    "Checking P1U2 as 2764\nCANNOT ACCESS EMULATOR ON PORT 1 UNIT 2\nParallel Port DOES NOT EXIST\a\n"
                    "P1U0>?\n" +
                    kHeading + "1    0    (none)\nP1U0>QY\n"),
                .after = file_is("ZARVO.CFG", cfg_file(1, 0, {{.port = 0, .unit = 0, .size = 8192}}))}},
    {.name = "KeyChangeAsks",
     .input = {.keys = "KF4,\"x\"\nQ\nn\n"},
     .expect = {.screen = banner_then("P1U0>KF4,\"x\"\nP1U0>Q\n" + kAsk + "n\n")}},
    {.name = "KeySetBackAsksNothing",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {}, {{0x3E00, "abc"}})}}},
     .input = {.keys = "KF4,\"zz\" KF4,\"abc\"\nQ\n"},
     .expect = {.screen = banner_then("P1U0>KF4,\"zz\" KF4,\"abc\"\nP1U0>Q\n")}},
    // A save that fails part way (here the file size limit stands in for a
    // full disk) leaves the old file as it was and no partial file behind.
    {.name = "FailedSaveKeepsTheOldFile",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {}, {{0x3E00, std::string(90, 'k')}})}}},
     .program = {.file_size_limit = 500},
     .input = {.keys = "P2\nQY\n"},
     .expect = {.screen = banner_then("P1U0>P2\nP2U0>QY\nUNABLE TO WRITE CONFIGURATION FILE (File too large)\a\n"),
                .after =
                    [](const std::string& dir) {
                        // The limit of 500 bytes is reached inside the fixed block, whose end mark
                        // is at byte 731, so the save cannot finish. The old file is rebuilt here
                        // with the same arguments as in the setup. P2 was selected before saving,
                        // so a new file would differ in its header.
                        file_is("ZARVO.CFG", cfg_file(1, 0, {}, {{0x3E00, std::string(90, 'k')}}))(dir);
                        // The part written before the limit was hit must be gone too, whatever
                        // name it had.
                        only_files({"ZARVO.CFG"})(dir);
                    }}},
};

// Files that could never have been written: each is reported, the defaults
// are used, and nothing is opened.
const std::string kValid = cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 8192}});
// Takes the string by value, so kValid itself stays intact for the other cases. The offset must
// lie inside the string: writing at or past its end does not make it longer. WrongEndMark changes
// byte 731, the last one of the fixed block.
std::string with_byte(std::string s, std::size_t at, char c) {
    s[at] = c;
    return s;
}

// Rows need only a name and a file, since UsesDefaults sets keys and screen for each. Several sit
// one step past a limit: 731 bytes stop just short of the end mark, a definition has 100 bytes
// where 99 load, and a load file has 65 characters where 64 load. In KeySectionCutShort the
// literal is split so that \x3e does not take "ab" as more hexadecimal digits, and the length 4
// keeps its leading zero byte.
const Case kInvalidFiles[] = {
    // An empty file is no file that was saved, not one to take as missing.
    {.name = "Empty", .setup = {.files = {{"ZARVO.CFG", ""}}}, .input = {.keys = "QN\n"}, .expect = {.screen = ""}},
    {.name = "Short",
     .setup = {.files = {{"ZARVO.CFG", kValid.substr(0, 731)}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
    {.name = "WrongEndMark",
     .setup = {.files = {{"ZARVO.CFG", with_byte(kValid, 731, 0x43)}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
    {.name = "NoKeySection",
     .setup = {.files = {{"ZARVO.CFG", cfg_block(1, 0, {})}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
    {.name = "KeySectionCutShort",
     .setup = {.files = {{"ZARVO.CFG", cfg_block(1, 0, {}) + std::string("\x00\x3e"
                                                                         "ab",
                                                                         4)}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
    {.name = "UnknownKeyCode",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {}, {{0x3A00, "x"}})}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
    {.name = "DefinitionOf100Bytes",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {}, {{0x3E00, std::string(100, 'd')}})}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
    {.name = "OddDeviceSize",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 3000}})}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
    {.name = "ZeroDeviceSize",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 0}})}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
    {.name = "DeviceSizeBelow1K",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 512}})}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
    {.name = "HugeDeviceSize",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 0x20000}})}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
    // Only a damaged file can hold a current port of 0 or a unit above 3;
    // a command on such a pair could take a record that counts as free.
    {.name = "CurrentPortZero", .setup = {.files = {{"ZARVO.CFG", cfg_file(0, 0, {})}}}},
    {.name = "CurrentUnitFour", .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 4, {})}}}},
    // In-use records P and U could not have made: a port P refuses, a unit
    // above 3, a second record for one pair.
    {.name = "RecordOnPortFF",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {{.port = 0xFF, .unit = 0, .size = 8192}})}}}},
    {.name = "RecordForUnit4",
     .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {{.port = 1, .unit = 4, .size = 8192}})}}}},
    {.name = "TwoRecordsForOnePair",
     .setup = {.files = {{"ZARVO.CFG",
                          cfg_file(1, 0,
                                   {{.port = 1, .unit = 0, .size = 8192}, {.port = 1, .unit = 0, .size = 1024}})}}}},
    {.name = "LoadFileWithoutEnd",
     .setup = {.files = {{"ZARVO.CFG",
                          cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 8192, .file = std::string(65, 'F')}})}}},
     .input = {.keys = "QN\n"},
     .expect = {.screen = ""}},
};

// ZVD overrides the calibrated delays (both 2) of every unit opened, or
// leaves them when its text is anything but "read,latch" with either left out.
Case delay_case(const char* name, const char* zvd, int rdelay, int ldelay, std::string errors = "") {
    return {.name = name,
            .program = {.env = {{"ZVD", zvd}}},
            .input = {.keys = "T2764\n?????\nQN\n"},
            .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>?????\n" + kHeading +
                                             "1    0    2764  LOW      0000    (none)  (none)\n" +
                                             diag(0, 1, rdelay, ldelay) +
                                             "\nCS: ####  DS: ####  SS: ####  FREE: #### at 0001\nP1U0>QN\n"),
                       .mask_memory_figures = true,
                       .errors = std::move(errors)}};
}

// Text it cannot read, and values that lose their high bits, are said once
// at start-up.
const Case kDelayCases[] = {
    delay_case("Both", "10,20", 10, 20),
    delay_case("LatchOnly", ",20", 2, 20),
    delay_case("ReadOnly", "10", 10, 2),
    delay_case("Trailing", "10x", 2, 2, "zv: ZVD=10x is not read,latch in decimal: the calibrated delays are kept\n"),
    delay_case("ThirdValue", "1,2,3", 2, 2,
               "zv: ZVD=1,2,3 is not read,latch in decimal: the calibrated delays are kept\n"),
    delay_case("Empty", "", 2, 2),
    delay_case("Largest", "65535,65535", 65535, 65535),
    delay_case("Wrapping", "65537,0", 1, 0, "zv: ZVD=65537,0 is taken as 1,0: a delay keeps its low 16 bits\n"),
    delay_case("LatchWrapping", ",65536", 2, 0, "zv: ZVD=,65536 is taken as ,0: a delay keeps its low 16 bits\n"),
};

// The table covers both sides of the 16-bit edge. 65535 is taken as it is and without a message;
// 65537 becomes 1 (65537 - 65536) and ",65536" becomes a latch delay of 0, each with a message. An
// empty ZVD counts as nothing given and is not reported.
ZV_TRANSCRIPT_SUITE(Delays, kDelayCases);

// The trace shows each register access of an opening.
TEST(Trace, RecordsRegisterAccesses) {
    // The trace is named by a relative path and read back under dir, so this also relies on the
    // program running with the case's directory as its current one.
    run_case({.name = "Trace",
              .program = {.env = {{"ZVTRACE", "trace.txt"}}},
              .input = {.keys = "T2708\nQN\n"},
              .expect = {
                  .screen = banner_then("P1U0>T2708\nChecking P1U0 as 2708\nP1U0>QN\n"),
                  .after =
                      [](const std::string& dir) {
                          // The start compared below is three lines of 14 bytes each, newline
                          // included, which makes 42. On a shorter or empty trace substr returns
                          // what there is, so the comparison fails with a readable message and
                          // does not throw.
                          std::string trace = read_file(dir + "/trace.txt");
                          // The opening starts with the rest value and the open command.
                          EXPECT_EQ(trace.substr(0, 42), "P1 U0 CTRL 09\nP1 U0 DATA 0F\nP1 U0 CTRL 0B\n");
                          // Asks only that this status value was read at some point. How often the
                          // status is read, and after which writes, is left open, so the polling
                          // can change without breaking the test.
                          EXPECT_NE(trace.find("P1 U0 STATUS 7F\n"), std::string::npos);
                      },
              }});
}

ZV_TRANSCRIPT_SUITE(Units, kCases);

// Has no state of its own and only carries the Case. These files do not go through
// ZV_TRANSCRIPT_SUITE because the test body fills in part of each case before it runs.
class InvalidFile : public ::testing::TestWithParam<Case> {};

// One session does for every file, because a damaged file must be dropped as a whole.
// TwoRecordsForOnePair, for example, may not keep its first record and lose only the second.
TEST_P(InvalidFile, UsesDefaults) {
    // GetParam returns a const reference to the shared parameter, so a copy is taken for the
    // changes below.
    Case c = GetParam();
    // Replaces whatever keys the row has, or gives it some where it has none. QN leaves without
    // saving, so the run ends without touching the file or asking about it.
    c.input.keys = "?\nQN\n";
    // No "Checking" line stands between the message and the first prompt, which shows that no unit
    // from the file was opened. The listing confirms it: P1U0, the default pair, is there only
    // because it is selected, and it has no type.
    c.expect.screen = banner_then(kInvalid + "P1U0>?\n" + kHeading + "1    0    (none)\nP1U0>QN\n");
    run_case(c);
}

// The last argument supplies the test names in place of the plain index gtest would use, so a
// failure names the kind of damage.
INSTANTIATE_TEST_SUITE_P(Cases, InvalidFile, ::testing::ValuesIn(kInvalidFiles), CaseName());

// The longest definition a file may hold, 99 bytes, loads.
TEST(ConfigFile, DefinitionOf99BytesLoads) {
    // The other side of DefinitionOf100Bytes: together they fix the limit between 99 and 100. The
    // file defines F4 alone, yet K also lists F1, F2, F3 and F10, so keys the file does not
    // mention keep their built-in definitions.
    run_case({.name = "Keys99",
              .setup = {.files = {{"ZARVO.CFG", cfg_file(1, 0, {}, {{0x3E00, std::string(99, 'd')}})}}},
              .input = {.keys = "K\nQN\n"},
              .expect = {.screen = banner_then("P1U0>K\n\nCurrently Defined Function Keys are:\n\nF1  \"\\rc%0 m\\r\"\n"
                                               "F2  \" as m\\r\"\nF3  \" at m\\r\"\nF4  \"" +
                                               std::string(99, 'd') + "\"\nF10 \"qn\\r\"\n\nP1U0>QN\n")}});
}

// A ZARVO.CFG its user cannot read: the start says why, and the save keeps
// the file as it is instead of putting the defaults in its place.
TEST(ConfigFile, UnreadableFileIsKept) {
    // Only root may start the program under another user. GTEST_SKIP also returns from the test,
    // so nothing below runs without that right.
    if (geteuid() != 0) GTEST_SKIP() << "running the program as another user needs root";
    // Holds P2U1, not the default P1U0, so both possible mistakes show: loading it would change
    // the first prompt and print a "Checking" line, and saving the defaults over it would change
    // its bytes.
    const std::string root_only = cfg_file(2, 1, {{.port = 2, .unit = 1, .size = 8192}});
    // Mode 0600 leaves the file readable by its owner alone, and the program runs as user 65534.
    // P3 changes a setting so that Q has something to save. The refusal then appears straight
    // after Q, in the place where the question about updating would otherwise stand.
    run_case(
        {.name = "Unreadable",
         .setup = {.files = {{"ZARVO.CFG", root_only}},
                   .before = [](const std::string& dir) { ASSERT_EQ(chmod((dir + "/ZARVO.CFG").c_str(), 0600), 0); }},
         .program = {.run_as = 65534},
         .input = {.keys = "P3\nQ\n"},
         .expect = {.screen = banner_then("CAN'T OPEN CONFIGURATION FILE (Permission denied)\nUsing Defaults\a\n"
                                          "P1U0>P3\nP3U0>Q\nCONFIGURATION FILE NOT REPLACED: IT CANNOT BE READ "
                                          "(Permission denied)\a\n"),
                    .after = [root_only](const std::string& dir) {
                        // The test process is still root and can read the file that the program
                        // could not.
                        file_is("ZARVO.CFG", root_only)(dir);
                        // A refused save must not leave its data under another name either.
                        only_files({"ZARVO.CFG"})(dir);
                    }}});
}

// A save that fails is a failed run: with ZVSTATUS the exit status is 1,
// whatever kept the file from being written. The settings are the same
// each time: T2764 P2, saved by QY.
Case failed_save(const char* name, const std::string& reason, std::function<void(const std::string&)> before,
                 unsigned run_as = 0, std::vector<std::string> args = {"/n"}) {
    // With /n the file is not read at start-up, so trouble with it is first met when saving;
    // passing an empty argument list makes the start meet it too. QY saves without a question, so
    // the reason follows the command directly. Callers expecting another outcome change the
    // returned Case before they run it.
    return {.name = name,
            .setup = {.before = std::move(before)},
            .program = {.args = std::move(args), .env = {{"ZVSTATUS", "1"}}, .run_as = run_as},
            .input = {.keys = "T2764 P2\nQY\n"},
            .expect = {.screen = banner_then(
                           "P1U0>T2764 P2\nChecking P1U0 as 2764\nP2U0>QY\nUNABLE TO WRITE CONFIGURATION FILE (" +
                           reason + ")\a\n"),
                       .exit_status = 1}};
}

// The link's target is its own name, looked up in the directory the link is in, so following it
// never ends and the system gives up with "Too many levels of symbolic links". The function must
// return void because ASSERT_EQ leaves it with a plain return.
void make_loop(const std::string& dir) { ASSERT_EQ(symlink("ZARVO.CFG", (dir + "/ZARVO.CFG").c_str()), 0); }

// Four runs share one recipe and differ in one respect each: the loop met only at the save, the
// loop met at start-up as well, a save that works, and a failed save without ZVSTATUS. Together
// they show that the status follows the save and is given only when asked for.
TEST(ConfigFile, FailedSaveFailsTheRun) {
    // /n, the default argument, keeps the start from reading the link, so the save is the first to
    // run into it and reports "UNABLE TO WRITE".
    run_case(failed_save("LinkLoop", "Too many levels of symbolic links", make_loop));
    // Read at start-up, the loop is reported then, and the save is refused.
    Case read_first = failed_save("LinkLoopReadFirst", "", make_loop, 0, {});
    // The whole screen is replaced, since the wording depends on when the loop was found: a file
    // that could not be read at start-up is "NOT REPLACED", with no attempt to write it. The exit
    // status stays at the 1 set by failed_save, so a refused save counts as a failed run too.
    read_first.expect.screen = banner_then(
        "CAN'T OPEN CONFIGURATION FILE (Too many levels of symbolic links)\nUsing Defaults\a\n"
        "P1U0>T2764 P2\nChecking P1U0 as 2764\nP2U0>QY\nCONFIGURATION FILE NOT REPLACED: "
        "IT CANNOT BE READ (Too many levels of symbolic links)\a\n");
    run_case(read_first);
    // The same save that works is a good run.
    Case works = failed_save("SaveWorks", "", nullptr);
    // The same commands without the error line. The null function passed for the setup step means
    // there is nothing to prepare.
    works.expect.screen = banner_then("P1U0>T2764 P2\nChecking P1U0 as 2764\nP2U0>QY\n");
    // ZVSTATUS is still set, so this 0 is reported because the save worked and not because no
    // status was asked for.
    works.expect.exit_status = 0;
    // The header holds port 2 but the record holds port 1, because T2764 was carried out before P2
    // moved the selection. /n skips only the reading of the file; saving still works.
    works.expect.after = file_is("ZARVO.CFG", cfg_file(2, 0, {{.port = 1, .unit = 0, .size = 8192}}));
    run_case(works);
    // Without ZVSTATUS the status stays 0.
    Case unasked = failed_save("LinkLoopNoStatus", "Too many levels of symbolic links", make_loop);
    // ZVSTATUS is the only variable failed_save sets, so clearing the list removes just that.
    unasked.program.env.clear();
    // The screen still expects the error text: leaving ZVSTATUS out changes the status, not what
    // the user is told.
    unasked.expect.exit_status = 0;
    run_case(unasked);
}

// A directory its user cannot write: as root the permission is not
// checked, so the program runs as nobody in a directory it owns but whose
// write bit is off.
TEST(ConfigFile, FailedSaveInADirectoryNotWritable) {
    // Root is needed to change user, and the change of user is what makes the test mean something:
    // root may create files whatever the directory's mode says.
    if (geteuid() != 0) GTEST_SKIP() << "running the program as another user needs root";
    // Mode 0555 still allows listing the directory and reaching the files in it, so the program
    // can start there. Only creating or renaming entries is refused, which is what the save runs
    // into.
    Case c = failed_save(
        "DirectoryNotWritable", "Permission denied",
        [](const std::string& dir) { ASSERT_EQ(chmod(dir.c_str(), 0555), 0); }, 65534);
    // Neither ZARVO.CFG nor a temporary file may appear. The names only_files passes over belong
    // to the runner.
    c.expect.after = only_files({});
    run_case(c);
}

// A full file system of its own: a tmpfs of one page, filled, mounted in
// the case's directory, where ZARVO.CFG leads.
TEST(ConfigFile, FailedSaveOnAFullFileSystem) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    // Being root is not enough everywhere, for instance in a container without the right to mount,
    // so a mount is tried before the case is built.
    bool can_mount = false;
    {
        // The inner block limits the probe: its mount is detached before the directory object goes
        // out of scope, and nothing of it is left when the real case starts.
        const test_support::TempDir probe("zv-mount");
        // Uses the same type and size as the real mount below, so success here means those options
        // are accepted.
        can_mount = mount("tmpfs", probe.path().c_str(), "tmpfs", 0, "size=4k") == 0;
        // MNT_DETACH takes the mount out of the tree at once, even if something still has it in
        // use. It is called only after a mount that worked; otherwise there would be nothing to
        // detach.
        if (can_mount) umount2(probe.path().c_str(), MNT_DETACH);
    }
    if (!can_mount) GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    // Everything in this function runs before the program starts. If an ASSERT fails, only this
    // function is left early, and the failure is recorded for the test.
    Case c = failed_save("FullFileSystem", "No space left on device", [](const std::string& dir) {
        const std::string full = dir + "/full";
        // The mount needs an existing directory to sit on. It lies inside the case's directory, so
        // a relative link can lead to it.
        ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
        // The size limit covers file data, so a single file of one page is enough to use it all
        // up.
        ASSERT_EQ(mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k"), 0);
        // The descriptor is checked before use, because the loop below would otherwise stop at
        // once on a bad one and leave the file system empty.
        const int fd = open((full + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string page(4096, 'f');
        // With 4 KB pages the first write fills the file system and the second fails, which ends
        // the loop. It is a loop because tmpfs rounds its size up to whole pages: with pages of 64
        // KB the same mount takes 16 such writes.
        while (write(fd, page.data(), page.size()) > 0) {
        }
        close(fd);
        // The link points to a file that does not exist yet on the full file system. The save has
        // to follow it to meet the lack of space; one that put a new file in place of the link
        // would write to the case's own directory and succeed. The target is relative to the
        // directory holding the link.
        ASSERT_EQ(symlink("full/ZARVO.CFG", (dir + "/ZARVO.CFG").c_str()), 0);
    });
    // Also does the clearing up, so it must run to its end. That is why it uses EXPECT, which
    // records a failure and goes on, and not ASSERT, which would return before the unmount.
    c.expect.after = [](const std::string& dir) {
        // Nothing is left behind on it: the filler alone.
        DIR* d = opendir((dir + "/full").c_str());
        std::vector<std::string> found;
        // If the directory could not be opened, the loop ends at once and found stays empty. The
        // comparison below then fails for want of "filler", and readdir is not called with a null
        // pointer.
        while (dirent* e = d ? readdir(d) : nullptr)
            if (e->d_name[0] != '.') found.push_back(e->d_name);
        // Closed before the unmount so that the test itself holds nothing open on the file system;
        // closedir must not be given a null pointer.
        if (d) closedir(d);
        EXPECT_EQ(found, std::vector<std::string>{"filler"});
        // A directory with something mounted on it cannot be removed, so the mount has to go
        // before the case's directory can be deleted. The result is checked because a mount left
        // behind would outlast the test.
        EXPECT_EQ(umount2((dir + "/full").c_str(), MNT_DETACH), 0);
    };
    run_case(c);
}

}  // namespace
}  // namespace zv::transcript
