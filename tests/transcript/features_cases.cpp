// A, C, Z, R and M on simulated units; the monitor's hits come from a lock
// file named by ZVLOCKS.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "transcript/runner.h"

namespace zv::transcript {
namespace {

std::string error(const char* word, const char* message) {
    return std::string("COMMAND ERROR NEAR \"") + word + "\"\n" + message + "\a\n";
}

const std::string k2764 = "P1U0>T2764\nChecking P1U0 as 2764\n";
const std::string kBack9 = "\b\b\b\b\b\b\b\b\b";
const std::string kBack5 = "\b\b\b\b\b";

auto locks_hold(std::string text) {
    return [text](const std::string& dir) { EXPECT_EQ(read_file(dir + "/locks"), text); };
}

const Case kSettingCases[] = {
    // A alone lets the rest of its line run; only the single letters are
    // keywords, in either case.
    {.name = "Activate",
     .input = {.keys = "T2764\nA =1\nAt\naS\nAc\nACOMPARE\n?\nQN\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>A =1\nFeatures Deactivated for Port 1 Unit 0\n1 = 1  = #1\n"
                                      "P1U0>At\nTRIGGER Feature Activated for Port 1 Unit 0\n"
                                      "P1U0>aS\nSNAP Feature Activated for Port 1 Unit 0\n"
                                      "P1U0>Ac\nCOMPARE Feature Activated for Port 1 Unit 0\n"
                                      "P1U0>ACOMPARE\n" +
                                      error("COMPARE", "INVALID KEYWORD FOR THIS COMMAND") +
                                      "P1U0>?\n\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
                                      "No.  No.  Type  Inactive Address Feature Defaults\n\n"
                                      "1    0    2764  LOW      0000    COMPARE (none)\nP1U0>QN\n")}},
    // The address must lie below the device size; a refused one changes
    // nothing, a feature switched off keeps the address.
    {.name = "CompareAddressPerSize",
     .input = {.keys = "T2716\nC7FF\nC800\nT27256\nC7FFF\nC8000\nT27512\nCFFFF\nC-1\nC10000\nC123 Z\n?\nQN\n"},
     .expect = {.screen = banner_then("P1U0>T2716\nChecking P1U0 as 2716\n"
                                      "P1U0>C7FF\nCompare Address set to 07FF, COMPARE Feature Activated\n"
                                      "P1U0>C800\n" +
                                      error("800", "INVALID COMPARE ADDRESS") +
                                      "P1U0>T27256\nChecking P1U0 as 27256\n"
                                      "P1U0>C7FFF\nCompare Address set to 7FFF, COMPARE Feature Activated\n"
                                      "P1U0>C8000\n" +
                                      error("8000", "INVALID COMPARE ADDRESS") +
                                      "P1U0>T27512\nChecking P1U0 as 27512\n"
                                      "P1U0>CFFFF\nCompare Address set to FFFF, COMPARE Feature Activated\n"
                                      "P1U0>C-1\n" +
                                      error("-1", "INVALID COMPARE ADDRESS") + "P1U0>C10000\n" +
                                      error("10000", "INVALID COMPARE ADDRESS") +
                                      "P1U0>C123 Z\nCompare Address set to 0123, COMPARE Feature Activated\n"
                                      "All Features Deactivated for All Units\n"
                                      "P1U0>?\n\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
                                      "No.  No.  Type  Inactive Address Feature Defaults\n\n"
                                      "1    0    27512 LOW      0123    (none)  (none)\nP1U0>QN\n")}},
    // Z needs no unit at all; A and C need a declared type; a port named by
    // its base address shows as that address.
    {.name = "NoUnitAndBaseAddress",
     .input = {.keys = "Z\nA\nC1\nP378 T2764 At\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>Z\nAll Features Deactivated for All Units\n"
                    "P1U0>A\n" +
                    error("A", "CURRENT EMULATOR TYPE NOT DEFINED") + "P1U0>C1\n" +
                    error("C1", "CURRENT EMULATOR TYPE NOT DEFINED") +
                    "P1U0>P378 T2764 At\nChecking P378U0 as 2764\nTRIGGER Feature Activated for Port 378 Unit 0\n"
                    "P378U0>QN\n")}},
    {.name = "QuietFileSaysNothing",
     .setup = {.files = {{"set.cmd", "C10 RH R Z C10\n"}}},
     .input = {.keys = "T2764\n@set.cmd,QN\n?\nQN\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>@set.cmd,QN\n"
                                      "P1U0>?\n\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
                                      "No.  No.  Type  Inactive Address Feature Defaults\n\n"
                                      "1    0    2764  HIGH     0010    COMPARE (none)\nP1U0>QN\n")}},
    {.name = "Reset",
     .input = {.keys = "T2764\nR\nRh\nR\nRHIGH\nRl\nRx\n?\nQN\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>R\nPulsing Reset Line HIGH\n"
                                      "P1U0>Rh\nReset Line Set HIGH\n"
                                      "P1U0>R\nPulsing Reset Line LOW\n"
                                      "P1U0>RHIGH\n" +
                                      error("HIGH", "INVALID KEYWORD FOR THIS COMMAND") +
                                      "P1U0>Rl\nReset Line Set LOW\n"
                                      "P1U0>Rx\n" +
                                      error("x", "INVALID KEYWORD FOR THIS COMMAND") +
                                      "P1U0>?\n\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
                                      "No.  No.  Type  Inactive Address Feature Defaults\n\n"
                                      "1    0    2764  LOW      0000    (none)  (none)\nP1U0>QN\n")}},
};

ZV_TRANSCRIPT_SUITE(FeatureSettings, kSettingCases);

const std::string kHeadCompare = "P1U0>M\nP1:U0    \nCOMPARE  \n";

const Case kMonitorCases[] = {
    {.name = "NoActiveFeatures",
     .input = {.keys = "T2764\nM =1\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>M =1\nNo Active Features\n1 = 1  = #1\nP1U0>QN\n")}},
    {.name = "BadKeyword",
     .input = {.keys = "T2764 AC\nMX\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T2764 AC\nChecking P1U0 as 2764\nCOMPARE Feature Activated for Port 1 Unit 0\n"
                    "P1U0>MX\n" +
                    error("X", "INVALID KEYWORD FOR THIS COMMAND") + "P1U0>QN\n")}},
    // A hit turns the dash into a star with a beep; the reading stays and
    // the next one starts five columns on. Escape ends without a word, and
    // the hit took its letter out of the lock file.
    {.name = "CompareHit",
     .setup = {.files = {{"locks", "C\n"}}},
     .program = {.env = {{"ZVLOCKS", "locks"}}},
     .input = {.keys = "T2764 C1234\nM\nx\x1bQN\n"},
     .expect =
         {.screen = banner_then(
              "P1U0>T2764 C1234\nChecking P1U0 as 2764\nCompare Address set to 1234, COMPARE Feature Activated\n" +
              kHeadCompare + "1234 -   " + kBack9 + "1234 *   \a" + kBack5 + " 1234 -   \nP1U0>QN\n"),
          .after = locks_hold("\n")}},
    // MQ hits without the bell; Ctrl-C ends with its word on a line of its
    // own. A lock file letter for another feature is left alone.
    {.name = "QuietHitThenCtrlC",
     .setup = {.files = {{"locks", "s c n"}}},
     .program = {.env = {{"ZVLOCKS", "locks"}}},
     .input = {.keys = "T2764 C1234\nMQ\nx\x03QN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T2764 C1234\nChecking P1U0 as 2764\nCompare Address set to 1234, COMPARE Feature Activated\n"
                    "P1U0>MQ\nP1:U0    \nCOMPARE  \n1234 -   " +
                    kBack9 + "1234 *   " + kBack5 + " 1234 -   \n[CANCELLED]\nP1U0>QN\n"),
                .after = locks_hold("s  n")}},
    // A trigger hit shows the unit's address; with two units each hit
    // starts a line of its own.
    {.name = "TwoUnitsOneLineAHit",
     .setup = {.files = {{"locks", "NC"}}},
     .program = {.env = {{"ZVLOCKS", "locks"}}},
     .input = {.keys = "T2764 AT\nU1 T2764 C100\nM\nx\x1bQN\n"},
     .expect =
         {.screen = banner_then(
              "P1U0>T2764 AT\nChecking P1U0 as 2764\nTRIGGER Feature Activated for Port 1 Unit 0\n"
              "P1U0>U1 T2764 C100\nChecking P1U1 as 2764\nCompare Address set to 0100, COMPARE Feature Activated\n"
              "P1U1>M\nP1:U0     P1:U1    \nTRIGGER   COMPARE  \n----      0100 -   "
              "\r0002      0100 *   \a\n----      0100 -   \nP1U1>QN\n"),
          .after = locks_hold("")}},
    // M1 ends by itself once every unit was hit, and leaves the key it
    // polled last for the prompt.
    {.name = "OnceEndsByItself",
     .setup = {.files = {{"locks", "CN"}}},
     .program = {.env = {{"ZVLOCKS", "locks"}}},
     .input = {.keys = "T2764 AT\nU1 T2764 C100\nM1\n=2\nQN\n"},
     .expect =
         {.screen = banner_then(
              "P1U0>T2764 AT\nChecking P1U0 as 2764\nTRIGGER Feature Activated for Port 1 Unit 0\n"
              "P1U0>U1 T2764 C100\nChecking P1U1 as 2764\nCompare Address set to 0100, COMPARE Feature Activated\n"
              "P1U1>M1\nP1:U0     P1:U1    \nTRIGGER   COMPARE  \n----      0100 -   "
              "\r0002      0100 *   \a\nP1U1>=2\n2 = 2  = #2\nP1U1>QN\n")}},
    // A unit hit once is not polled again: the second lock waits for it.
    {.name = "OnceWaitsForEveryUnit",
     .setup = {.files = {{"locks", "C"}}},
     .program = {.env = {{"ZVLOCKS", "locks"}}},
     .input = {.keys = "T2764 AT\nU1 T2764 C100\nM1Q\nab\x1bQN\n"},
     .expect =
         {.screen = banner_then(
              "P1U0>T2764 AT\nChecking P1U0 as 2764\nTRIGGER Feature Activated for Port 1 Unit 0\n"
              "P1U0>U1 T2764 C100\nChecking P1U1 as 2764\nCompare Address set to 0100, COMPARE Feature Activated\n"
              "P1U1>M1Q\nP1:U0     P1:U1    \nTRIGGER   COMPARE  \n----      0100 -   "
              "\r----      0100 *   \nP1U1>QN\n")}},
    // Q1 and 1Q are once without the bell.
    {.name = "OnceQuietEndsByItself",
     .setup = {.files = {{"locks", "CN"}}},
     .program = {.env = {{"ZVLOCKS", "locks"}}},
     .input = {.keys = "T2764 AT\nU1 T2764 C100\nmq1\n=2\nQN\n"},
     .expect =
         {.screen = banner_then(
              "P1U0>T2764 AT\nChecking P1U0 as 2764\nTRIGGER Feature Activated for Port 1 Unit 0\n"
              "P1U0>U1 T2764 C100\nChecking P1U1 as 2764\nCompare Address set to 0100, COMPARE Feature Activated\n"
              "P1U1>mq1\nP1:U0     P1:U1    \nTRIGGER   COMPARE  \n----      0100 -   "
              "\r0002      0100 *   \nP1U1>=2\n2 = 2  = #2\nP1U1>QN\n")}},
    // With a snap unit the spinner turns at every round, the blank bar logs
    // a reading and once never ends the monitor.
    {.name = "SnapSpinnerAndCompare",
     .input = {.keys = "T2764 AS\nU1 T2764 C100\nM1\nx \x1bQN\n"},
     .expect =
         {.screen = banner_then(
              "P1U0>T2764 AS\nChecking P1U0 as 2764\nSNAP Feature Activated for Port 1 Unit 0\n"
              "P1U0>U1 T2764 C100\nChecking P1U1 as 2764\nCompare Address set to 0100, COMPARE Feature Activated\n"
              "P1U1>M1\nP1:U0     P1:U1    \nSNAP      COMPARE  \n---- ---- 0100 -   "
              "\r0002 *--- 0100 -   \r0003 -*-- 0100 -   \n0003 -*-- 0100 -   \nP1U1>QN\n")}},
    // Ctrl-S pauses; a key resumes with the line drawn again, and Ctrl-C at
    // the pause ends the monitor.
    {.name = "PauseResumeAndCancel",
     .input = {.keys = "T2764 C1234\nM\n\x13x\x13\x03QN\n"},
     .expect =
         {.screen = banner_then(
              "P1U0>T2764 C1234\nChecking P1U0 as 2764\nCompare Address set to 1234, COMPARE Feature Activated\n" +
              kHeadCompare + "1234 -   \n\r[STOPPED]\r1234 -   \n\r[STOPPED]\r\r\n[CANCELLED]\nP1U0>QN\n")}},
};

ZV_TRANSCRIPT_SUITE(Monitor, kMonitorCases);

// One snap unit: readings side by side, fifteen to a line; Enter ends a
// line early.
TEST(Monitor, SnapReadingsFifteenToALine) {
    static const char* const kSpin[] = {"*---", "-*--", "--*-", "---*"};
    std::string screen =
        "P1U0>T2764 AS\nChecking P1U0 as 2764\nSNAP Feature Activated for Port 1 Unit 0\n"
        "P1U0>M\nP1:U0    \nSNAP     \n---- ----";
    // Sixteen blanks and an Enter, one a round; the address moves on at
    // every poll.
    for (unsigned round = 0; round < 17; ++round) {
        char address[8];
        std::snprintf(address, sizeof address, "%04X ", round + 2);
        const std::string status = address + std::string(kSpin[round % 4]);
        screen += kBack9 + status + kBack5 + (round == 14 || round == 16 ? "     \n" : " ") + status;
    }
    run_case({.name = "SnapLog",
              .input = {.keys = "T2764 AS\nM\n" + std::string(16, ' ') + "\r\x1bQN\n"},
              .expect = {.screen = banner_then(screen + "\nP1U0>QN\n")}});
}

// Each R sends whole reset sequences, high and low, in the order of a
// pulse from the level at rest and back.
TEST(Reset, SequencesInTheTrace) {
    run_case({.name = "ResetTrace",
              .program = {.env = {{"ZVTRACE", "trace.txt"}}},
              .input = {.keys = "T2764\nR\nRH\nR\nQN\n"},
              .expect = {
                  .screen = banner_then(k2764 + "P1U0>R\nPulsing Reset Line HIGH\nP1U0>RH\nReset Line Set HIGH\n"
                                                "P1U0>R\nPulsing Reset Line LOW\nP1U0>QN\n"),
                  .after =
                      [](const std::string& dir) {
                          const std::string trace = read_file(dir + "/trace.txt");
                          // A level sent is the open command, the two commands and
                          // the close, fourteen accesses in all.
                          auto level = [](unsigned command, unsigned reset) {
                              auto byte = [](unsigned v) {
                                  char text[64];
                                  std::snprintf(text, sizeof text, "P1 U0 CTRL 09\nP1 U0 DATA %02X\nP1 U0 CTRL 0B\n",
                                                v);
                                  return std::string(text);
                              };
                              return byte(0x0F) + byte(command) + byte(reset) + byte(0x0F) +
                                     "P1 U0 CTRL 09\nP1 U0 CTRL 0C\n";
                          };
                          const std::string high = level(0x4F, 0xCF);
                          const std::string low = level(0x0F, 0x8F);
                          const std::string sent = low + high + low + high + high + low + high;
                          ASSERT_GE(trace.size(), sent.size());
                          EXPECT_EQ(trace.substr(trace.size() - sent.size()), sent);
                      },
              }});
}

}  // namespace
}  // namespace zv::transcript
