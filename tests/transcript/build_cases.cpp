// B where no file changes while it watches: what it watches, what it
// refuses, and how the keys end it. Reloads need files changed over time
// and are tested in tests/build_loop/.
#include <gtest/gtest.h>

#include <string>

#include "transcript/config_fixture.h"
#include "transcript/runner.h"

namespace zv::transcript {
namespace {

const std::string kHex = ":0400000001020304F2\n:00000001FF\n";
const std::string kSetUp =
    "P1U0>T2716\nChecking P1U0 as 2716\nP1U0>Lfw.hex\n"
    "Hex-File Load of all bytes from offset 0 to offset 0\n"
    "Load Completed with no errors (4 Bytes Loaded)\n";
const std::string kWatching = "Watching fw.hex: P1U0\n";

// Units whose defaults name a directory that is not there (sub/) beside
// one that is: P1U0 and P1U2 load from sub/, P1U1 from the current one.
const std::string kSomeMissing = cfg_file(1, 1,
                                          {{.port = 1, .unit = 0, .size = 2048, .file = "sub/fw.hex"},
                                           {.port = 1, .unit = 1, .size = 2048, .file = "fw.hex"},
                                           {.port = 1, .unit = 2, .size = 2048, .file = "sub/fw.hex"}});
const std::string kOpened = "Checking P1U0 as 2716\nChecking P1U1 as 2716\nChecking P1U2 as 2716\n";

const Case kBuildCases[] = {
    // Escape ends the watch and the rest of the line runs; Ctrl-C ends it
    // as a failed command, which drops the rest of its line.
    {.name = "EscapeEndsTheWatch",
     .setup = {.files = {{"fw.hex", kHex}}},
     .input = {.keys = "T2716\nLfw.hex\nB =1\n\x1b=2\nQN\n"},
     .expect = {.screen = banner_then(kSetUp + "P1U0>B =1\n" + kWatching +
                                      "1 = 1  = #1\nP1U0>=2\n2 = 2  = #2\nP1U0>QN\n")}},
    {.name = "CtrlCCancelsTheWatch",
     .setup = {.files = {{"fw.hex", kHex}}},
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = "T2716\nLfw.hex\nB =1\n\x03=2\nQN\n"},
     .expect = {.screen = banner_then(kSetUp + "P1U0>B =1\n" + kWatching +
                                      "[CANCELLED]\nP1U0>=2\n2 = 2  = #2\nP1U0>QN\n"),
                .exit_status = 1}},
    // Other keys do nothing; Ctrl-S pauses until a key, and Escape or
    // Ctrl-C then end the watch as they would have.
    {.name = "OtherKeysAndThePause",
     .setup = {.files = {{"fw.hex", kHex}}},
     .input = {.keys = "T2716\nLfw.hex\nB\nx \r\x13y\x13\x1b=3\nB\n\x13\x03=4\nQN\n"},
     .expect = {.screen = banner_then(kSetUp + "P1U0>B\n" + kWatching + "\r[STOPPED]\r\r[STOPPED]\r" +
                                      "P1U0>=3\n3 = 3  = #3\n" + "P1U0>B\n" + kWatching +
                                      "\r[STOPPED]\r[CANCELLED]\nP1U0>=4\n4 = 4  = #4\nP1U0>QN\n")}},
    // The end of the input ends the watch as Ctrl-C does, then the run.
    {.name = "EndOfInput",
     .setup = {.files = {{"fw.hex", kHex}}},
     .input = {.keys = "T2716\nLfw.hex\nB =1\n"},
     .expect = {.screen = banner_then(kSetUp + "P1U0>B =1\n" + kWatching + "[CANCELLED]\nP1U0>\n")}},
    // In a quiet command file the watch says nothing; the keys still come
    // from the keyboard.
    {.name = "QuietCommandFile",
     .setup = {.files = {{"fw.hex", kHex}, {"watch.cmd", "B\n"}}},
     .input = {.keys = "T2716\nLfw.hex\n@watch.cmd,Q\n\x1b=5\nQN\n"},
     .expect = {.screen = banner_then(kSetUp + "P1U0>@watch.cmd,Q\nwatch.cmd>B\nP1U0>=5\n5 = 5  = #5\nP1U0>QN\n")}},
    // Nothing to watch: no unit at all, or units without load defaults.
    {.name = "NoLoadDefaults",
     .input = {.keys = "B =1\nT2716 B =1\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>B =1\nNO UNIT HAS A LOAD FILE TO WATCH\a\nP1U0>T2716 B =1\nChecking P1U0 as 2716\n"
                    "NO UNIT HAS A LOAD FILE TO WATCH\a\nP1U0>QN\n")}},
    {.name = "OnlyTheKeywordR",
     .setup = {.files = {{"fw.hex", kHex}}},
     .input = {.keys = "T2716\nLfw.hex\nBX =1\nBRR =1\nQN\n"},
     .expect = {.screen = banner_then(
                    kSetUp + "P1U0>BX =1\nCOMMAND ERROR NEAR \"X\"\nINVALID KEYWORD FOR THIS COMMAND\a\n" +
                    "P1U0>BRR =1\nCOMMAND ERROR NEAR \"RR\"\nINVALID KEYWORD FOR THIS COMMAND\a\nP1U0>QN\n")}},
    // A directory that is not there is named once, however many units
    // load from it, and the rest is watched; with nothing left to watch
    // the command fails.
    {.name = "MissingDirectory",
     .setup = {.files = {{"ZARVO.CFG", kSomeMissing}, {"fw.hex", kHex}}},
     .input = {.keys = "B =1\n\x1bQN\n"},
     .expect = {.screen = banner_then(kOpened +
                                      "P1U1>B =1\n"
                                      "CAN'T WATCH THE DIRECTORY OF sub/fw.hex (No such file or directory)\a\n"
                                      "Watching fw.hex: P1U1\n1 = 1  = #1\nP1U1>QN\n")}},
    {.name = "NoDirectoryLeft",
     .setup = {.files = {{"ZARVO.CFG", kSomeMissing}}},
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = "U1 T- B =1\nQN\n"},
     .expect = {.screen = banner_then(
                    kOpened + "P1U1>U1 T- B =1\n"
                              "CAN'T WATCH THE DIRECTORY OF sub/fw.hex (No such file or directory)\a\nP1U1>QN\n"),
                .exit_status = 1}},
};

ZV_TRANSCRIPT_SUITE(Build, kBuildCases);

}  // namespace
}  // namespace zv::transcript
