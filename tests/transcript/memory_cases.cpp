// E, D, F, S and W on simulated units, as an operator sees them.
#include <gtest/gtest.h>

#include <cstdio>

#include "transcript/config_fixture.h"
#include "transcript/runner.h"

namespace zv::transcript {
namespace {

std::string error(const char* word, const char* message) {
    return std::string("COMMAND ERROR NEAR \"") + word + "\"\n" + message + "\a\n";
}
std::string error(const char* message) { return std::string(message) + "\a\n"; }

const std::string k2764 = "P1U0>T2764\nChecking P1U0 as 2764\n";
const std::string k27512 = "P1U0>T27512\nChecking P1U0 as 27512\n";

// A dump line of k blank bytes (FF, shown as "."), padded for a dump whose
// lines hold m bytes.
std::string line_of(unsigned address, int k, int m) {
    char head[8];
    std::snprintf(head, sizeof head, "%04X: ", address);
    std::string s = head;
    for (int i = 0; i < k; ++i) s += "FF ";
    s += std::string(static_cast<std::size_t>(3 * (m - k) + 1), ' ');
    return s + std::string(static_cast<std::size_t>(k), '.') + "\n";
}

// A dump of every byte value, 00 to FF: only 20 to 7E are shown as
// themselves.
const char* const kEveryByteCharacters[] = {
    "................", "................",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~.",
    "................", "................",  "................",  "................",
    "................", "................",  "................",  "................",
};

std::string every_byte_dump() {
    std::string s;
    for (unsigned row = 0; row < 16; ++row) {
        char head[8];
        std::snprintf(head, sizeof head, "%04X: ", row * 16);
        s += head;
        for (unsigned i = 0; i < 16; ++i) {
            char pair[4];
            std::snprintf(pair, sizeof pair, "%02X ", row * 16 + i);
            s += pair;
        }
        s += std::string(" ") + kEveryByteCharacters[row] + "\n";
    }
    return s;
}

std::string every_byte_value() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

std::string lines_of(unsigned address, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += line_of(address + 16 * static_cast<unsigned>(i), 16, 16);
    return s;
}

auto file_is(std::string name, std::string bytes) {
    return [name, bytes](const std::string& dir) { EXPECT_EQ(read_file(dir + "/" + name), bytes) << name; };
}

// Eight screen columns a byte: the value read, "=", the value kept, blanks.
const std::string kBack8 = "\b\b\b\b\b\b\b\b";
const std::string kBackOver = kBack8 + "        " + kBack8 + "\b\b\b";

const Case kEditCases[] = {
    {.name = "EditNeedsStartFirst",
     .input = {.keys = "T2764\nE\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>E\n" +
                                      error("START ARGUMENT REQUIRED, LAST COMMAND WAS NOT A SUCCESSFUL EDIT") +
                                      "P1U0>QN\n")}},
    // Values, an empty place, the signed range, a string; a start-less E
    // continues after them; any other command ends the chain.
    {.name = "EditDataList",
     .input = {.keys = "T2764\nE100,12,,#255,-#128,\"A\\x42\"\nE,1\nD100,8\nE,2\nQN\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>E100,12,,#255,-#128,\"A\\x42\"\nP1U0>E,1\nP1U0>D100,8\n"
                                      "0100: 12 FF FF 80 41 42 01 FF  ....AB..\n"
                                      "P1U0>E,2\n" +
                                      error("START ARGUMENT REQUIRED, LAST COMMAND WAS NOT A SUCCESSFUL EDIT") +
                                      "P1U0>QN\n")}},
    // Nothing is written when any item is refused; data may end exactly at
    // the device end, and the next Edit starts at 0000 then.
    {.name = "EditDataListChecks",
     .input =
         {.keys =
              "T2764\nE100,1,#256\nE100,1,-#129\nE1FFE,1,2,3\nE2000,1\nE-1,1\nE1FFD,1,2,3\nE,5\nD1FFD,4\nD100,1\nQN\n"},
     .expect = {.screen = banner_then(
                    k2764 + "P1U0>E100,1,#256\n" + error("#256", "INVALID DATA ARGUMENT, 00 - FF REQUIRED") +
                    "P1U0>E100,1,-#129\n" + error("-#129", "INVALID DATA ARGUMENT, 00 - FF REQUIRED") +
                    "P1U0>E1FFE,1,2,3\n" + error("DATA EXTENDS PAST END OF DEFINED DEVICE") + "P1U0>E2000,1\n" +
                    error("2000", "INVALID START ARGUMENT") + "P1U0>E-1,1\n" + error("-1", "INVALID START ARGUMENT") +
                    "P1U0>E1FFD,1,2,3\nP1U0>E,5\nP1U0>D1FFD,4\n1FFD: 01 02 03 05  ....\n"
                    "P1U0>D100,1\n0100: FF  .\nP1U0>QN\n")}},
    // A failing Edit of the chain keeps it; one outside it leaves it broken.
    {.name = "EditChainSurvivesItsFailures",
     .input = {.keys = "T2764\nE10,1\nE,#300\nE,2\nD10,2\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>E10,1\nP1U0>E,#300\n" +
                                      error("#300", "INVALID DATA ARGUMENT, 00 - FF REQUIRED") +
                                      "P1U0>E,2\nP1U0>D10,2\n0010: 01 02  ..\nP1U0>QN\n")}},
    // The entry field: one hex digit, "#" with a digit that would pass 255
    // ignored, "'" with a blank, lower-case hex with extra keys ignored,
    // Backspace in a later column, then Enter.
    {.name = "EditFieldForms",
     .input = {.keys = "T2764\nE100\n1 #2565 '  xgabc \bab\nD100,4\nQN\n"},
     .expect = {.screen = banner_then(
                    k2764 +
                    "P1U0>E100\n0100:   FF=1\b01   FF=#255\b\b\b\bFF   FF=' \b\b20   FF=ab\b\bAB   FF=" + kBackOver +
                    "FF=AB\b\bAB   \n"
                    "P1U0>D100,4\n0100: 01 FF 20 AB  .. .\nP1U0>QN\n")}},
    // Backspace at column 0 shows the prompt again; "#" alone and an empty
    // field keep the byte; "'" takes even Ctrl-C as its character; Ctrl-C
    // writes nothing of its line and the next E shows that line again.
    {.name = "EditBackspaceCancelAndRepeat",
     .input = {.keys = "T2764\nE200\n\b#\rE\n'\x03 7 \x03"
                       "E\n\rD200,3\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>E200\n0200:   FF=\b\b\bFF=#\bFF   \n"
                                              "P1U0>E\n0201:   FF='.\b\b03   FF=7\b07   FF=\n[CANCELLED]\n"
                                              "P1U0>E\n0201:   FF=FF   \n"
                                              "P1U0>D200,3\n0200: FF FF FF  ...\nP1U0>QN\n")}},
    // Ctrl-Z after "'" is the byte 1A, as any other key there.
    {.name = "EditTakesCtrlZAsAByte",
     .input = {.keys = "T2764\nE100\n'\x1a\rD100,1\nQN\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>E100\n0100:   FF='.\b\b1A   \nP1U0>D100,1\n0100: 1A  .\nP1U0>QN\n")}},
    // Scripted keys are bytes, whatever the locale: the two bytes of a
    // UTF-8 é after "'" are two characters.
    {.name = "EditScriptedBytesUnderUtf8",
     .program = {.env = {{"LC_ALL", "C.UTF-8"}, {"TERM", "xterm-256color"}}},
     .input = {.keys = "T2764\nE100\n'\xc3 '\xa9\rD100,2\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>E100\n0100:   FF='.\b\bC3   FF='.\b\bA9   \n"
                                              "P1U0>D100,2\n0100: C3 A9  ..\nP1U0>QN\n")}},
    // Eight bytes a line; the device end ends a line, and the next starts
    // at 0000.
    {.name = "EditLinesAndDeviceEnd",
     .input = {.keys = "T2764\nE1FFE\n  \rE\n        \rQN\n"},
     .expect = {.screen = banner_then(
                    k2764 + "P1U0>E1FFE\n1FFE:   FF=FF   FF=FF   \n0000:   FF=FF   \n"
                            "P1U0>E\n0001:   FF=FF   FF=FF   FF=FF   FF=FF   FF=FF   FF=FF   FF=FF   FF=FF   \n"
                            "0009:   FF=FF   \nP1U0>QN\n")}},
    {.name = "EditCorrectedAndUncorrectable",
     .program = {.env = {{"ZVSIM", "flaky@P1U0:0100:3,stuck@P1U0:0105"}}},
     .input = {.keys = "T2764\nE100,5,6\nE104\n 0\rE105,1\nQN\n"},
     .expect = {.screen = banner_then(
                    k2764 +
                    "P1U0>E100,5,6\nEdit Completed with #1 corrected RAM write error(s)\n"
                    "P1U0>E104\n0104:   FF=FF   FF=0\b00   \n" +
                    error("UNCORRECTABLE ERROR WRITING EMULATOR RAM AT LOCATION 0105") + "P1U0>E105,1\n" +
                    error("UNCORRECTABLE ERROR WRITING EMULATOR RAM AT LOCATION 0105") + "P1U0>QN\n")}},
    // Inside a quiet command file the completion message is not shown.
    {.name = "EditQuietFile",
     .setup = {.files = {{"q.cmd", "E100,5\n"}}},
     .program = {.env = {{"ZVSIM", "flaky@P1U0:0100:3"}}},
     .input = {.keys = "T2764\n@q.cmd,Q\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>@q.cmd,Q\nq.cmd>E100,5\nP1U0>QN\n")}},
};
ZV_TRANSCRIPT_SUITE(EditTranscript, kEditCases);

const Case kDumpCases[] = {
    {.name = "DumpContinues",
     .input = {.keys = "T2764\nD\nD\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>D\n" + lines_of(0, 8) + "P1U0>D\n" + lines_of(0x80, 8) +
                                      "P1U0>QN\n")}},
    // Short lines are padded to the character column of the full ones; a
    // width over 18 splits each row.
    {.name = "DumpShapes",
     .input = {.keys = "T2764\nE0,0,7F,80,20,41\nD0,5\nD0,#40,#20\nD0,#36,2000\nQN\n"},
     .expect =
         {.screen = banner_then(
              k2764 +
              "P1U0>E0,0,7F,80,20,41\nP1U0>D0,5\n0000: 00 7F 80 20 41  ... A\n"
              "P1U0>D0,#40,#20\n0000: 00 7F 80 20 41 FF FF FF FF FF FF FF FF FF FF FF FF FF  ... A.............\n" +
              line_of(0x12, 2, 18) + line_of(0x14, 18, 18) + line_of(0x26, 2, 18) +
              "P1U0>D0,#36,2000\n0000: 00 7F 80 20 41 FF FF FF FF FF FF FF FF FF FF FF FF FF  ... A.............\n" +
              line_of(0x12, 18, 18) + "P1U0>QN\n")}},
    // Characters 20 to 7E show as themselves, the codes either side as ".".
    {.name = "DumpPrintableBounds",
     .input = {.keys = "T2764\nE0,1F,20,7E,7F\nD0,4\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>E0,1F,20,7E,7F\nP1U0>D0,4\n0000: 1F 20 7E 7F  . ~.\nP1U0>QN\n")}},
    // Past the device end the bytes come from 0000 on; a start equal to the
    // device size is taken.
    {.name = "DumpWraps",
     .input = {.keys = "T2764\nE0,1,2\nD1FF8,10\nD,1\nD2000,2\nD2001\nQN\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>E0,1,2\nP1U0>D1FF8,10\n"
                                      "1FF8: FF FF FF FF FF FF FF FF 01 02 FF FF FF FF FF FF  ................\n"
                                      "P1U0>D,1\n0008: FF  .\nP1U0>D2000,2\n2000: 01 02  ..\n"
                                      "P1U0>D2001\n" +
                                      error("2001", "INVALID START ARGUMENT") + "P1U0>QN\n")}},
    {.name = "DumpArgumentChecks",
     .input = {.keys = "T2764\nD0,0\nD0,1,0\nD0,1,2001\nD-1\nT-\nT27512\nD0,1,10000\nD0,1,FFFF\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>D0,0\n" + error("0", "INVALID LENGTH ARGUMENT") + "P1U0>D0,1,0\n" +
                                      error("0", "INVALID WIDTH ARGUMENT") + "P1U0>D0,1,2001\n" +
                                      error("2001", "INVALID WIDTH ARGUMENT") + "P1U0>D-1\n" +
                                      error("-1", "INVALID START ARGUMENT") + "P1U0>T-\n" + k27512 +
                                      "P1U0>D0,1,10000\n" + error("10000", "INVALID WIDTH ARGUMENT") +
                                      "P1U0>D0,1,FFFF\n" + line_of(0, 1, 1) + "P1U0>QN\n")}},
    {.name = "DumpEveryByteValue",
     .setup = {.files = {{"all.bin", every_byte_value()}}},
     .input = {.keys = "T2708\nLall.bin\nD0,100\nQN\n"},
     .expect = {.screen = banner_then("P1U0>T2708\nChecking P1U0 as 2708\nP1U0>Lall.bin\n"
                                      "Binary-File Load of 100 bytes from offset 0 to offset 0\n"
                                      "Load Completed with no errors (100 Bytes Loaded)\nP1U0>D0,100\n" +
                                      every_byte_dump() + "P1U0>QN\n")}},
    // A dump address left by a bigger device starts the dump at 0000.
    {.name = "DumpAddressBeyondNewType",
     .input = {.keys = "T27512\nDF000,1\nT2708\nD,1\nQN\n"},
     .expect = {.screen = banner_then(k27512 + "P1U0>DF000,1\n" + line_of(0xF000, 1, 1) +
                                      "P1U0>T2708\n"
                                      "Checking P1U0 as 2708\nP1U0>D,1\n" +
                                      line_of(0, 1, 1) + "P1U0>QN\n")}},
    // The dump length is shared by the units: one that a device holds whole
    // is taken, one longer than the device falls back to 128, and the
    // fall-back is what the next dump remembers.
    {.name = "DumpLengthLeftByABiggerDevice",
     .input = {.keys = "T27512\nD0,400\nU1 T2708\nD\nU0 D0,401\nU1 D\nU0 D\nQN\n"},
     .expect = {.screen = banner_then(k27512 + "P1U0>D0,400\n" + lines_of(0, 64) +
                                      "P1U0>U1 T2708\nChecking P1U1 as 2708\n"
                                      "P1U1>D\n" +
                                      lines_of(0, 64) + "P1U1>U0 D0,401\n" + lines_of(0, 64) + line_of(0x400, 1, 16) +
                                      "P1U0>U1 D\n" + lines_of(0, 8) + "P1U1>U0 D\n" + lines_of(0x401, 8) +
                                      "P1U0>QN\n")}},
    // A dump address equal to a smaller device's size is kept, one past it
    // starts at 0000; a width longer than the new device is kept.
    {.name = "DumpAddressAndWidthLeftByABiggerDevice",
     .input = {.keys = "T27512\nD3F0,10\nT2708\nD,1\nT27512\nD3F1,10,800\nT2708\nD,20\nQN\n"},
     .expect = {.screen = banner_then(k27512 + "P1U0>D3F0,10\n" + line_of(0x3F0, 16, 16) +
                                      "P1U0>T2708\nChecking P1U0 as 2708\n"
                                      "P1U0>D,1\n" +
                                      line_of(0x400, 1, 1) + k27512 + "P1U0>D3F1,10,800\n" + line_of(0x3F1, 16, 16) +
                                      "P1U0>T2708\nChecking P1U0 as 2708\nP1U0>D,20\n" + line_of(0, 18, 18) +
                                      line_of(0x12, 14, 18) + "P1U0>QN\n")}},
    // The same fall-backs from what an earlier run saved: a length longer
    // than the device, a width of 0, an address equal to the device size.
    {.name = "DumpDefaultsFromTheSettingsFile",
     .setup = {.files = {{"ZARVO.CFG",
                          cfg_block(1, 0, {{.port = 1, .unit = 0, .size = 1024, .dump_address = 0x400}}, 0x401, 0) +
                              std::string(2, '\0')}}},
     .input = {.keys = "D\nD,1\nQN\n"},
     .expect = {.screen = banner_then("Checking P1U0 as 2708\nP1U0>D\n" + line_of(0x400, 16, 16) + lines_of(0x10, 7) +
                                      "P1U0>D,1\n" + line_of(0x80, 1, 1) + "P1U0>QN\n")}},
    // Ctrl-S stops between lines, Ctrl-C then cancels, and the next dump
    // goes on after the last line shown.
    {.name = "DumpStopAndCancel",
     .input = {.keys = "T2764\nD\n\x13\x03"
                       "D,10\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>D\n" + lines_of(0, 1) + "\r[STOPPED]\r[CANCELLED]\n" +
                                      "P1U0>D,10\n" + lines_of(0x10, 1) + "P1U0>QN\n")}},
};
ZV_TRANSCRIPT_SUITE(DumpTranscript, kDumpCases);

const Case kFillCases[] = {
    {.name = "FillAndChecksum",
     .input = {.keys = "T2764\nFFF\nS\nF55,100,10\nS100,10\nS1FFF\nQN\n"},
     .expect = {.screen = banner_then(
                    k2764 + "P1U0>FFF\nFilling 2000 bytes at offset 0 with FF\nFill Completed with no errors\n"
                            "P1U0>S\nComputing Checksum of 0000 - 1FFF\nCHECKSUM = E000\n"
                            "P1U0>F55,100,10\nFilling 10 bytes at offset 100 with 55\nFill Completed with no errors\n"
                            "P1U0>S100,10\nComputing Checksum of 0100 - 010F\nCHECKSUM = 0550\n"
                            "P1U0>S1FFF\nComputing Checksum of 1FFF - 1FFF\nCHECKSUM = 00FF\nP1U0>QN\n")}},
    {.name = "ChecksumWholeBigDevice",
     .input = {.keys = "T27512\nS\nQN\n"},
     .expect = {.screen = banner_then(k27512 +
                                      "P1U0>S\nComputing Checksum of 0000 - FFFF\nCHECKSUM = 0000\nP1U0>QN\n")}},
    {.name = "FillChecks",
     .input = {.keys = "T2764\nF100\nF-1\nF0,2000\nF0,1FFF,2\nF0,0,0\nS,0\nS2000\nD0,1\nQN\n"},
     .expect = {.screen = banner_then(
                    k2764 + "P1U0>F100\n" + error("100", "INVALID FILL VALUE, 00 - FF REQUIRED") + "P1U0>F-1\n" +
                    error("-1", "INVALID FILL VALUE, 00 - FF REQUIRED") + "P1U0>F0,2000\n" +
                    error("2000", "INVALID START ARGUMENT") + "P1U0>F0,1FFF,2\n" +
                    error("2", "INVALID LENGTH ARGUMENT") + "P1U0>F0,0,0\n" + error("0", "INVALID LENGTH ARGUMENT") +
                    "P1U0>S,0\n" + error("0", "INVALID LENGTH ARGUMENT") + "P1U0>S2000\n" +
                    error("2000", "INVALID START ARGUMENT") + "P1U0>D0,1\n" + line_of(0, 1, 1) + "P1U0>QN\n")}},
    // With no start and length the whole device is taken, as it is now.
    {.name = "WholeDeviceAfterTheTypeChanged",
     .input = {.keys = "T27512\nT2708\nF0\nS\nF1,3FF\nS3FF\nS400\nWa.bin\nQN\n"},
     .expect = {.screen = banner_then(
                    k27512 +
                    "P1U0>T2708\nChecking P1U0 as 2708\nP1U0>F0\nFilling 400 bytes at offset 0 with 00\n"
                    "Fill Completed with no errors\nP1U0>S\nComputing Checksum of 0000 - 03FF\nCHECKSUM = 0000\n"
                    "P1U0>F1,3FF\nFilling 1 bytes at offset 3FF with 01\nFill Completed with no errors\n"
                    "P1U0>S3FF\nComputing Checksum of 03FF - 03FF\nCHECKSUM = 0001\n"
                    "P1U0>S400\n" +
                    error("400", "INVALID START ARGUMENT") + "P1U0>Wa.bin\nWriting 400 bytes to file\nP1U0>QN\n"),
                .after = file_is("a.bin", std::string(0x3FF, '\0') + "\x01")}},
    // A Ctrl-C typed ahead cancels before the first piece.
    {.name = "FillCancelled",
     .input = {.keys = "T2764\nF0\n\x03"
                       "D0,1\nQN\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>F0\nFilling 2000 bytes at offset 0 with 00\n[CANCELLED]\n"
                                      "Fill Incomplete 0 bytes filled with #0 corrected RAM write error(s)\n"
                                      "P1U0>D0,1\n" +
                                      line_of(0, 1, 1) + "P1U0>QN\n")}},
    {.name = "FillCorrectedAndUncorrectable",
     .program = {.env = {{"ZVSIM", "flaky@P1U0:0100:3,stuck@P1U0:1234"}}},
     .input = {.keys = "T2764\nF0,100,10\nF0\nS0,200\nQN\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>F0,100,10\nFilling 10 bytes at offset 100 with 00\n"
                                      "Fill Completed with #1 corrected RAM write error(s)\n"
                                      "P1U0>F0\nFilling 2000 bytes at offset 0 with 00\n" +
                                      error("UNCORRECTABLE ERROR WRITING EMULATOR RAM AT LOCATION 1234") +
                                      "P1U0>S0,200\nComputing Checksum of 0000 - 01FF\nCHECKSUM = 0000\nP1U0>QN\n")}},
    // On a port as slow as a real one, well past the progress line's delay
    // (64 KB read at 7 accesses a byte, 2 us each): a transcript still holds
    // only the command's own lines.
    {.name = "SlowPortKeepsTheTranscriptExact",
     .program = {.env = {{"ZVSIM", "access@2us"}}},
     .input = {.keys = "T27512\nS\nQN\n"},
     .expect = {.screen = banner_then(k27512 +
                                      "P1U0>S\nComputing Checksum of 0000 - FFFF\nCHECKSUM = 0000\nP1U0>QN\n")}},
};
ZV_TRANSCRIPT_SUITE(FillTranscript, kFillCases);

std::string hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

// Each type's last address is accepted and the one past it refused, by
// every command that takes an address or a window of memory. A start equal
// to the size is D's own bound: it shows the bytes from 0000 on. The
// 27512's widest dump is FFFF, what D's remembered width can hold.
Case device_end(const char* type, unsigned size) {
    const std::string last = hex(size - 1), end = hex(size), past = hex(size + 1);
    char label[8];
    std::snprintf(label, sizeof label, "%04X", (size - 1) & 0xFFFF);
    const std::string at_last = label;
    std::snprintf(label, sizeof label, "%04X", size & 0xFFFF);
    const std::string at_end = label;
    const std::string widest = size > 0xFFFF ? "FFFF" : end;
    const std::string too_wide = size > 0xFFFF ? "10000" : past;
    const std::string declared = std::string("T") + type + "\nChecking P1U0 as " + type + "\n";
    const std::string keys[] = {
        "E" + last + ",5A",
        "E" + end + ",1",
        "E" + last + ",1,2",
        "D" + last + ",1",
        "D" + end + ",1",
        "D" + past,
        "D0,1," + widest,
        "D0,1," + too_wide,
        "FA5," + last + ",1",
        "FA5," + end,
        "FA5," + last + ",2",
        "S" + last + ",1",
        "S" + end,
        "S" + last + ",2",
        "Wend.bin," + last + ",1",
        "Wx.bin," + end,
        "Wx.bin," + last + ",2",
        "Lone.bin,0,1," + last,
        "Lone.bin,0,," + end,
        "Lone.bin,0,2," + last,
        "D" + last + ",1",
    };
    const std::string shown[] = {
        "",
        error(end.c_str(), "INVALID START ARGUMENT"),
        error("DATA EXTENDS PAST END OF DEFINED DEVICE"),
        at_last + ": 5A  Z\n",
        at_end + ": FF  .\n",
        error(past.c_str(), "INVALID START ARGUMENT"),
        "0000: FF  .\n",
        error(too_wide.c_str(), "INVALID WIDTH ARGUMENT"),
        "Filling 1 bytes at offset " + last + " with A5\nFill Completed with no errors\n",
        error(end.c_str(), "INVALID START ARGUMENT"),
        error("2", "INVALID LENGTH ARGUMENT"),
        "Computing Checksum of " + at_last + " - " + at_last + "\nCHECKSUM = 00A5\n",
        error(end.c_str(), "INVALID START ARGUMENT"),
        error("2", "INVALID LENGTH ARGUMENT"),
        "Writing 1 bytes to file\n",
        error(end.c_str(), "INVALID START ARGUMENT"),
        error("2", "INVALID LENGTH ARGUMENT"),
        "Binary-File Load of 1 bytes from offset 0 to offset " + last +
            "\nLoad Completed with no errors (1 Bytes Loaded)\n",
        error(end.c_str(), "INVALID TARGET ADDRESS ARGUMENT"),
        error("2", "INVALID LENGTH ARGUMENT"),
        at_last + ": 4C  L\n",
    };
    std::string typed = std::string("T") + type + "\n", screen = "P1U0>" + declared;
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        typed += keys[i] + "\n";
        screen += "P1U0>" + keys[i] + "\n" + shown[i];
    }
    return {.name = std::string("DeviceEnd") + type,
            .setup = {.files = {{"one.bin", "L"}}},
            .input = {.keys = typed + "QN\n"},
            .expect = {.screen = banner_then(screen + "P1U0>QN\n"), .after = file_is("end.bin", "\xA5")}};
}

const Case kDeviceEndCases[] = {
    device_end("2708", 0x400),   device_end("2716", 0x800),   device_end("2732", 0x1000),   device_end("2764", 0x2000),
    device_end("27128", 0x4000), device_end("27256", 0x8000), device_end("27512", 0x10000),
};
ZV_TRANSCRIPT_SUITE(DeviceEndTranscript, kDeviceEndCases);

std::string filled(std::size_t n, char byte) { return std::string(n, byte); }

// 64 KB of zeros with 01 02 03 at 0100.
std::string edited_27512() {
    std::string s(65536, '\0');
    s[0x100] = 1;
    s[0x101] = 2;
    s[0x102] = 3;
    return s;
}

const Case kWriteCases[] = {
    {.name = "WriteWholeAndPart",
     .input = {.keys = "T27512\nF0\nE100,1,2,3\nWall.bin\nWpart.bin,FF,10\nQN\n"},
     .expect = {.screen = banner_then(
                    k27512 + "P1U0>F0\nFilling 10000 bytes at offset 0 with 00\nFill Completed with no errors\n"
                             "P1U0>E100,1,2,3\nP1U0>Wall.bin\nWriting 10000 bytes to file\n"
                             "P1U0>Wpart.bin,FF,10\nWriting 10 bytes to file\nP1U0>QN\n"),
                .after =
                    [](const std::string& dir) {
                        EXPECT_EQ(read_file(dir + "/all.bin"), edited_27512());
                        EXPECT_EQ(read_file(dir + "/part.bin"), edited_27512().substr(0xFF, 16));
                    }}},
    // The question, and the keywords that answer it in advance.
    {.name = "WriteExistingFile",
     .setup = {.files = {{"a.bin", "old a"}, {"b.bin", "old b"}, {"c.bin", "old c"}}},
     .input =
         {.keys = "T2708\nWa.bin,0,2\nn\rWa.bin,0,2\ny\rWb.bin,0,2,y\nWc.bin,0,2,N\nWc.bin,0,2,X\nWc.bin,400,,X\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T2708\nChecking P1U0 as 2708\nP1U0>Wa.bin,0,2\nOK to Overwrite existing file? (y/n): n\n"
                    "P1U0>Wa.bin,0,2\nOK to Overwrite existing file? (y/n): y\nWriting 2 bytes to file\n"
                    "P1U0>Wb.bin,0,2,y\nWriting 2 bytes to file\n"
                    "P1U0>Wc.bin,0,2,N\n" +
                    error("c.bin", "OUTPUT FILE ALREADY EXISTS") + "P1U0>Wc.bin,0,2,X\n" +
                    error("X", "INVALID KEYWORD FOR THIS COMMAND") + "P1U0>Wc.bin,400,,X\n" +
                    error("400", "INVALID START ARGUMENT") + "P1U0>QN\n"),
                .after =
                    [](const std::string& dir) {
                        EXPECT_EQ(read_file(dir + "/a.bin"), "\xFF\xFF");
                        EXPECT_EQ(read_file(dir + "/b.bin"), "\xFF\xFF");
                        EXPECT_EQ(read_file(dir + "/c.bin"), "old c");
                    }}},
    {.name = "WriteAnsweredNoKeepsFile",
     .setup = {.files = {{"a.bin", "old a"}}},
     .input = {.keys = "T2708\nWa.bin\nn\rQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T2708\nChecking P1U0 as 2708\nP1U0>Wa.bin\nOK to Overwrite existing file? (y/n): n\n"
                    "P1U0>QN\n"),
                .after = file_is("a.bin", "old a")}},
    {.name = "WriteCannotCreate",
     .input = {.keys = "T2708\nWno/x.bin\nW.,,,Y\nQN\n"},
     .expect = {.screen = banner_then("P1U0>T2708\nChecking P1U0 as 2708\nP1U0>Wno/x.bin\n" +
                                      error("no/x.bin", "ERROR CREATING OUTPUT FILE (No such file or directory)") +
                                      "P1U0>W.,,,Y\n" + error(".", "ERROR CREATING OUTPUT FILE (Is a directory)") +
                                      "P1U0>QN\n")}},
    // Names in quotes and in the home directory; the question and the
    // refusal mark the name as typed.
    {.name = "WriteQuotedAndHomeNames",
     .setup = {.files = {{"home/op/.profile", ""}}},
     .program = {.env = {{"HOME", "home/op"}}},
     .input = {.keys = "T2708\nW\"out, 1.bin\",0,2\nW~/o.bin,1,2\nW\"~/o.bin\",0,1,N\nW\"a\\x00\",0,1\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T2708\nChecking P1U0 as 2708\nP1U0>W\"out, 1.bin\",0,2\nWriting 2 bytes to file\n"
                    "P1U0>W~/o.bin,1,2\nWriting 2 bytes to file\nP1U0>W\"~/o.bin\",0,1,N\n" +
                    error("\"~/o.bin\"", "OUTPUT FILE ALREADY EXISTS") + "P1U0>W\"a\\x00\",0,1\n" +
                    error("\"a\\x00\"", "FILE NAME HOLDS A ZERO BYTE") + "P1U0>QN\n"),
                .after =
                    [](const std::string& dir) {
                        EXPECT_EQ(read_file(dir + "/out, 1.bin"), "\xFF\xFF");
                        EXPECT_EQ(read_file(dir + "/home/op/o.bin"), "\xFF\xFF");
                    }}},
    // A full disk, made two ways: the device that is always full, and a file
    // size limit that stops the third piece part way.
    {.name = "WriteToFullDevice",
     .input = {.keys = "T27512\nW/dev/full,,,Y\nQN\n"},
     .expect = {.screen = banner_then(k27512 + "P1U0>W/dev/full,,,Y\nWriting 10000 bytes to file\n" +
                                      error("OUTPUT DISK FULL") + "P1U0>QN\n")}},
    {.name = "WriteDiskFull",
     .program = {.file_size_limit = 20000},
     .input = {.keys = "T27512\nWbig.bin\nQN\n"},
     .expect = {.screen = banner_then(k27512 + "P1U0>Wbig.bin\nWriting 10000 bytes to file\n" +
                                      error("OUTPUT DISK FULL") + "P1U0>QN\n"),
                .after = file_is("big.bin", filled(20000, '\xFF'))}},
};
ZV_TRANSCRIPT_SUITE(WriteTranscript, kWriteCases);

}  // namespace
}  // namespace zv::transcript
