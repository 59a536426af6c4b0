// H: topics of a help file of the tests' own, where the program looks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transcript/runner.h"

namespace zv::transcript {
namespace {

std::string fixture() { return read_file(std::string(ZV_HELP_FIXTURES) + "/ZARVO.HLP"); }

const std::string kMore = "-- MORE -- (Press SPACE or ESC)\r" + std::string(79, ' ') + "\r";
const std::string kNoHelp = "SORRY, NO HELP IS AVAILABLE ON THAT SUBJECT\a\n";
const std::string kLongLine =
    "A line longer than a piece: 01234567890123456789012345678901234567890123456789012345678901234567890123456789"
    " (end)\n";

std::string cannot_open(const char* reason) {
    return std::string("CANNOT OPEN HELP FILE \"ZARVO.HLP\" (") + reason + ")\a\n";
}

// A help file whose one topic says where it was found.
std::string saying(const char* where) { return std::string("#elp\r\n") + where + "\r\n"; }

// Topics T1 to T35, more than the table of 30 holds.
std::string many_topics() {
    std::string s;
    for (int i = 1; i <= 35; ++i) s += "#T" + std::to_string(i) + "\r\ntopic " + std::to_string(i) + "\r\n";
    return s;
}

std::vector<Case> cases() {
    return {
        // Names of one to four characters are found whatever their case; a
        // topic ends at the next header, even one too long to be a topic; a
        // long line comes whole; the last topic ends with the file.
        {.name = "TopicsByName",
         .setup = {.files = {{"bin/ZARVO.HLP", fixture()}}},
         .program = {.argv0 = "bin/zv"},
         .input = {.keys = "hd\nHD\nHP\nHL\nHLOAD\nHLOAD1\nHQ\nQN\n"},
         .expect = {.screen = banner_then("P1U0>hd\nD start,length,width\nP1U0>HD\nD start,length,width\n"
                                          "P1U0>HP\nP port\n" +
                                          kLongLine +
                                          "P1U0>HL\nL file: the last topic, ending with the file, without a line end\n"
                                          "P1U0>HLOAD\nLOAD: four characters are the longest topic name\n"
                                          "P1U0>HLOAD1\nCOMMAND ERROR NEAR \"LOAD1\"\n" +
                                          kNoHelp + "P1U0>HQ\nCOMMAND ERROR NEAR \"Q\"\n" + kNoHelp + "P1U0>QN\n")}},
        // H and HELP show the topic "elp". At a page break other keys ask
        // again, Space goes on, Escape stops, Ctrl-C cancels, and so does
        // the end of the script.
        {.name = "PageBreaks",
         .setup = {.files = {{"bin/ZARVO.HLP", fixture()}}},
         .program = {.argv0 = "bin/zv"},
         .input = {.keys = "H\nx HELP\n\x1b"
                           "H\n\x03"
                           "H\n"},
         .expect = {.screen = banner_then("P1U0>H\nOverview, first page.\n" + kMore + kMore +
                                          "Overview, second page.\n" + "P1U0>HELP\nOverview, first page.\n" + kMore +
                                          "P1U0>H\nOverview, first page.\n" + kMore + "[CANCELLED]\n" +
                                          "P1U0>H\nOverview, first page.\n" + kMore + "[CANCELLED]\n" + "P1U0>\n")}},
        // Lines are read in pieces of 80 characters with the line end: a
        // "#" that is the 80th character is text, one that is the 81st
        // starts a piece of its own, and so a header.
        {.name = "PiecesOf80",
         .setup = {.files = {{"bin/ZARVO.HLP", "#A\r\n" + std::string(79, 'a') + "#B\r\n#C\r\n" + std::string(80, 'c') +
                                                   "#D\r\nafter D\r\n"}}},
         .program = {.argv0 = "bin/zv"},
         .input = {.keys = "HA\nHB\nHC\nHD\nQN\n"},
         .expect = {.screen = banner_then("P1U0>HA\n" + std::string(79, 'a') +
                                          "#B\nP1U0>HB\nCOMMAND ERROR NEAR \"B\"\n" + kNoHelp + "P1U0>HC\n" +
                                          std::string(80, 'c') + "P1U0>HD\nafter D\nP1U0>QN\n")}},
        {.name = "BehindTheTopicTable",
         .setup = {.files = {{"bin/ZARVO.HLP", many_topics()}}},
         .program = {.argv0 = "bin/zv"},
         .input = {.keys = "HT31\nHT35\nHT1\nHT36\nQN\n"},
         .expect = {.screen = banner_then("P1U0>HT31\ntopic 31\nP1U0>HT35\ntopic 35\nP1U0>HT1\ntopic 1\n"
                                          "P1U0>HT36\nCOMMAND ERROR NEAR \"T36\"\n" +
                                          kNoHelp + "P1U0>QN\n")}},
        // Beside the program first, then the current directory, then PATH.
        {.name = "BesideTheProgramFirst",
         .setup = {.files = {{"bin/ZARVO.HLP", saying("beside the program")},
                             {"ZARVO.HLP", saying("current directory")},
                             {"docs/ZARVO.HLP", saying("along PATH")}}},
         .program = {.env = {{"PATH", "docs:/usr/bin:/bin"}}, .argv0 = "bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\nbeside the program\nP1U0>QN\n")}},
        // An installed program: bin/zv reads bin/../share/zv/ZARVO.HLP,
        // before the current directory and PATH, but after its own directory.
        {.name = "SharedDataOfThePrefixNext",
         .setup = {.files = {{"share/zv/ZARVO.HLP", saying("shared data")},
                             {"ZARVO.HLP", saying("current directory")},
                             {"docs/ZARVO.HLP", saying("along PATH")}}},
         .program = {.env = {{"PATH", "docs:/usr/bin:/bin"}}, .argv0 = "bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\nshared data\nP1U0>QN\n")}},
        {.name = "BesideTheProgramBeforeSharedData",
         .setup = {.files = {{"bin/ZARVO.HLP", saying("beside the program")},
                             {"share/zv/ZARVO.HLP", saying("shared data")}}},
         .program = {.argv0 = "bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\nbeside the program\nP1U0>QN\n")}},
        // Started by a bare name, the program's directory is where PATH led
        // to it: the first directory with an executable of that name.
        {.name = "SharedDataOfTheProgramFoundAlongPath",
         .setup = {.files = {{"other/bin/zv", "not executable"},
                             {"other/share/zv/ZARVO.HLP", saying("beside a file that is not the program")},
                             {"tools/share/zv/ZARVO.HLP", saying("shared data")}}},
         .program = {.env = {{"PATH", "other/bin:tools/bin:/usr/bin:/bin"}}, .argv0 = "zv", .links = {"tools/bin/zv"}},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\nshared data\nP1U0>QN\n")}},
        {.name = "CurrentDirectoryNext",
         .setup = {.files = {{"ZARVO.HLP", saying("current directory")}, {"docs/ZARVO.HLP", saying("along PATH")}}},
         .program = {.env = {{"PATH", "docs:/usr/bin:/bin"}}, .argv0 = "bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\ncurrent directory\nP1U0>QN\n")}},
        {.name = "ThenAlongPath",
         .setup = {.files = {{"docs/ZARVO.HLP", saying("along PATH")}}},
         .program = {.env = {{"PATH", "/usr/bin:none::docs:/bin"}}, .argv0 = "bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\nalong PATH\nP1U0>QN\n")}},
        // Started by a bare name that PATH does not lead to: no directory to look in.
        {.name = "ProgramByBareName",
         .setup = {.files = {{"bin/ZARVO.HLP", saying("beside the program")},
                             {"docs/ZARVO.HLP", saying("along PATH")}}},
         .program = {.env = {{"PATH", "docs:bin"}}, .argv0 = "zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\nalong PATH\nP1U0>QN\n")}},
        // Every H looks again, beside the program first.
        {.name = "NoHelpFileAnywhere",
         .setup = {.files = {{"stash/ZARVO.HLP", fixture()}}},
         .program = {.argv0 = "bin/zv"},
         .input = {.keys = "H\nHD\n!mv stash/ZARVO.HLP bin/\nHD\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\n" + cannot_open("No such file or directory") + "P1U0>HD\n" +
                                          cannot_open("No such file or directory") +
                                          "P1U0>!mv stash/ZARVO.HLP bin/\n\n" +
                                          "P1U0>HD\nD start,length,width\nP1U0>QN\n")}},
        {.name = "HelpFileIsADirectory",
         .setup = {.files = {{"ZARVO.HLP/inside", ""}}},
         .program = {.argv0 = "bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\n" + cannot_open("Is a directory") + "P1U0>QN\n")}},
        // Started through a link (one in ~/bin to where the program is
        // installed), the program also looks beside its own file and in
        // the shared data of that prefix: after the places of the name it
        // was started by, before the current directory and PATH.
        {.name = "ThroughALinkTheNamesPlacesFirst",
         .setup = {.files = {{"share/zv/ZARVO.HLP", saying("shared data of the link")},
                             {"opt/zv/bin/ZARVO.HLP", saying("beside the program's own file")}}},
         .program = {.argv0 = "bin/zv", .copied_to = "opt/zv/bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\nshared data of the link\nP1U0>QN\n")}},
        {.name = "ThroughALinkBesideTheProgramsOwnFile",
         .setup = {.files = {{"opt/zv/bin/ZARVO.HLP", saying("beside the program's own file")},
                             {"opt/zv/share/zv/ZARVO.HLP", saying("shared data of the program's own file")}}},
         .program = {.argv0 = "bin/zv", .copied_to = "opt/zv/bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\nbeside the program's own file\nP1U0>QN\n")}},
        {.name = "ThroughALinkTheSharedDataOfTheProgramsOwnFile",
         .setup = {.files = {{"opt/zv/share/zv/ZARVO.HLP", saying("shared data of the program's own file")},
                             {"ZARVO.HLP", saying("current directory")},
                             {"docs/ZARVO.HLP", saying("along PATH")}}},
         .program = {.env = {{"PATH", "docs:/usr/bin:/bin"}}, .argv0 = "bin/zv", .copied_to = "opt/zv/bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\nshared data of the program's own file\nP1U0>QN\n")}},
        // The same started by a bare name, the link on PATH.
        {.name = "ThroughALinkOnPath",
         .setup = {.files = {{"opt/zv/share/zv/ZARVO.HLP", saying("shared data of the program's own file")},
                             {"docs/ZARVO.HLP", saying("along PATH")}}},
         .program = {.env = {{"PATH", "home/bin:docs:/usr/bin:/bin"}},
                     .argv0 = "zv",
                     .links = {"home/bin/zv"},
                     .copied_to = "opt/zv/bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\nshared data of the program's own file\nP1U0>QN\n")}},
        // None found: one line on standard error names every place looked
        // in, each directory once however it is named (./bin is bin, an
        // empty PATH entry the current directory).
        {.name = "NoHelpFileNamesEveryPlace",
         .program = {.env = {{"PATH", ":./bin:docs:opt/zv/bin"}}, .argv0 = "bin/zv", .copied_to = "opt/zv/bin/zv"},
         .input = {.keys = "H\nQN\n"},
         .expect = {.screen = banner_then("P1U0>H\n" + cannot_open("No such file or directory") + "P1U0>QN\n"),
                    .errors = "zv: looked for ZARVO.HLP in bin/, bin/../share/zv/, <dir>/opt/zv/bin/, "
                              "<dir>/opt/zv/bin/../share/zv/, ./, docs/\n"}},
        // Once found, the file stays open.
        {.name = "HelpFileStaysOpen",
         .setup = {.files = {{"bin/ZARVO.HLP", fixture()}}},
         .program = {.argv0 = "bin/zv"},
         .input = {.keys = "HD\n!rm bin/ZARVO.HLP\nHP\nQN\n"},
         .expect = {.screen = banner_then("P1U0>HD\nD start,length,width\nP1U0>!rm bin/ZARVO.HLP\n\n"
                                          "P1U0>HP\nP port\n" +
                                          kLongLine + "P1U0>QN\n")}},
    };
}

ZV_TRANSCRIPT_SUITE(Help, cases());

}  // namespace
}  // namespace zv::transcript
