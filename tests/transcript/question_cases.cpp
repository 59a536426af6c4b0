// W's and Q's yes/no questions answered by a script: the answer is a line,
// and a line that is no answer is not lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transcript/config_fixture.h"
#include "transcript/runner.h"

namespace zv::transcript {
namespace {

const std::string k2708 = "P1U0>T2708\nChecking P1U0 as 2708\n";
const std::string kOverwrite = "OK to Overwrite existing file? (y/n): ";
const std::string kUpdate = "OK to Update Configuration? (y/n): ";
const std::string kHex = ":0400000001020304F2\n:00000001FF\n";
const std::string kLoaded =
    "Hex-File Load of all bytes from offset 0 to offset 0\n"
    "Load Completed with no errors (4 Bytes Loaded)\n";
// The settings after T2764 alone.
const std::string kSaved = cfg_file(1, 0, {{.port = 1, .unit = 0, .size = 8192}});

auto file_is(std::string name, std::string bytes) {
    return [name, bytes](const std::string& dir) { EXPECT_EQ(read_file(dir + "/" + name), bytes) << name; };
}

struct Form {
    const char* name;
    const char* line;
    const char* shown;
    bool yes;
};

// Every form of answer, blanks around one, and mixed case.
const Form kForms[] = {
    {"y", "y", "y", true},
    {"Y", "Y", "Y", true},
    {"yes", "yes", "yes", true},
    {"YES", "YES", "YES", true},
    {"Yes", "Yes", "Yes", true},
    {"blanks_yes", " \tyes  ", "yes", true},
    {"n", "n", "n", false},
    {"N", "N", "N", false},
    {"no", "no", "no", false},
    {"NO", "NO", "NO", false},
    {"blanks_No", "  No ", "No", false},
};

std::vector<Case> cases() {
    std::vector<Case> table;
    for (const Form& f : kForms) {
        // The line after the answer still runs.
        table.push_back({.name = std::string("W_") + f.name,
                         .setup = {.files = {{"o.bin", "old"}}},
                         .input = {.keys = std::string("T2708\nWo.bin,0,2\n") + f.line + "\n=1\nQN\n"},
                         .expect = {.screen = banner_then(k2708 + "P1U0>Wo.bin,0,2\n" + kOverwrite + f.shown + "\n" +
                                                          (f.yes ? "Writing 2 bytes to file\n" : "") +
                                                          "P1U0>=1\n1 = 1  = #1\nP1U0>QN\n"),
                                    .after = file_is("o.bin", f.yes ? "\xFF\xFF" : "old")}});
        table.push_back(
            {.name = std::string("Q_") + f.name,
             .input = {.keys = std::string("T2764\nQ\n") + f.line + "\n"},
             .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>Q\n" + kUpdate + f.shown + "\n"),
                        .after = file_is("ZARVO.CFG", f.yes ? kSaved : "<missing>")}});
    }
    const std::vector<Case> more = {
        // A command line is no answer: it is taken as n, and runs at the
        // prompt that follows.
        {.name = "W_CommandLine",
         .setup = {.files = {{"o.bin", "old"}, {"my.hex", kHex}}},
         .input = {.keys = "T2708\nWo.bin,0,2\nLmy.hex\n=1\nQN\n"},
         .expect = {.screen = banner_then(k2708 + "P1U0>Wo.bin,0,2\n" + kOverwrite + "n\nP1U0>Lmy.hex\n" + kLoaded +
                                          "P1U0>=1\n1 = 1  = #1\nP1U0>QN\n"),
                    .after = file_is("o.bin", "old")}},
        // One that starts as an answer, a blank line, and a last line
        // without Enter are no answers either.
        {.name = "W_NearAnswers",
         .setup = {.files = {{"o.bin", "old"}}},
         .input = {.keys = "T2708\nWo.bin,0,2\nyes no\nWo.bin,0,2\n\nWo.bin,0,2\n=2"},
         .expect = {.screen = banner_then(k2708 + "P1U0>Wo.bin,0,2\n" + kOverwrite + "n\nP1U0>yes no\n" +
                                          "COMMAND ERROR NEAR \"yes\"\nUNRECOGNIZED COMMAND CHARACTER\a\n" +
                                          "P1U0>Wo.bin,0,2\n" + kOverwrite + "n\nP1U0>\nP1U0>Wo.bin,0,2\n" +
                                          kOverwrite + "n\nP1U0>=2\n2 = 2  = #2\nP1U0>\n"),
                    .after = file_is("o.bin", "old")}},
        // End of input is no.
        {.name = "W_EndOfInput",
         .setup = {.files = {{"o.bin", "old"}}},
         .input = {.keys = "T2708\nWo.bin,0,2\n"},
         .expect = {.screen = banner_then(k2708 + "P1U0>Wo.bin,0,2\n" + kOverwrite + "\nP1U0>\n"),
                    .after = file_is("o.bin", "old")}},
        // CR LF line ends: the LF is no empty line after the answer.
        {.name = "W_CrLf",
         .setup = {.files = {{"o.bin", "old"}}},
         .input = {.keys = "T2708\r\nWo.bin,0,2\r\nyes\r\n=1\r\nWo.bin,0,2\r\n=2\r\nQN\r\n"},
         .expect = {.screen = banner_then(k2708 + "P1U0>Wo.bin,0,2\n" + kOverwrite + "yes\nWriting 2 bytes to file\n" +
                                          "P1U0>=1\n1 = 1  = #1\nP1U0>Wo.bin,0,2\n" + kOverwrite +
                                          "n\nP1U0>=2\n2 = 2  = #2\nP1U0>QN\n"),
                    .after = file_is("o.bin", "\xFF\xFF")}},
        // Asked from a command file, the question is the keyboard's: y
        // lets the file go on; a command line answers no, which ends the
        // file as a failed command does, and runs at the prompt.
        {.name = "W_FromCommandFile_y",
         .setup = {.files = {{"o.bin", "old"}, {"cmd.zv", "Wo.bin,0,2\n=2\n"}}},
         .input = {.keys = "T2708\n@cmd.zv\ny\nQN\n"},
         .expect = {.screen = banner_then(k2708 + "P1U0>@cmd.zv\ncmd.zv>Wo.bin,0,2\n" + kOverwrite +
                                          "y\nWriting 2 bytes to file\ncmd.zv>=2\n2 = 2  = #2\nP1U0>QN\n"),
                    .after = file_is("o.bin", "\xFF\xFF")}},
        {.name = "W_FromCommandFile_CommandLine",
         .setup = {.files = {{"o.bin", "old"}, {"cmd.zv", "Wo.bin,0,2\n=2\n"}}},
         .input = {.keys = "T2708\n@cmd.zv\n=7\nQN\n"},
         .expect = {.screen = banner_then(k2708 + "P1U0>@cmd.zv\ncmd.zv>Wo.bin,0,2\n" + kOverwrite +
                                          "n\nP1U0>=7\n7 = 7  = #7\nP1U0>QN\n"),
                    .after = file_is("o.bin", "old")}},
        // Q's question: a command line is no, and does not run; nothing is
        // saved.
        {.name = "Q_CommandLine",
         .input = {.keys = "T2764\nQ\nP2\nQY\n"},
         .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>Q\n" + kUpdate + "n\n"),
                    .after = file_is("ZARVO.CFG", "<missing>")}},
        {.name = "Q_EndOfInput",
         .input = {.keys = "T2764\nQ\n"},
         .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>Q\n" + kUpdate + "\n"),
                    .after = file_is("ZARVO.CFG", "<missing>")}},
        {.name = "Q_CrLf",
         .input = {.keys = "T2764\r\nQ\r\ny\r\n"},
         .expect = {.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>Q\n" + kUpdate + "y\n"),
                    .after = file_is("ZARVO.CFG", kSaved)}},
    };
    table.insert(table.end(), more.begin(), more.end());
    // Through a pipe in small pieces, a line a question did not take may
    // be cut between pieces.
    for (const Case& c : more) {
        if (c.name != "W_CommandLine" && c.name != "W_CrLf" && c.name != "Q_CommandLine") continue;
        Case piped = c;
        piped.name += "_Piped";
        piped.input.pipe_piece = 3;
        table.push_back(piped);
    }
    return table;
}

ZV_TRANSCRIPT_SUITE(Questions, cases());

}  // namespace
}  // namespace zv::transcript
