// V on simulated units: no difference, a difference at either end of the
// window, more than 16, every 2nd byte from an odd start, a file that
// fails, bare V with and without defaults, on a 2708 and a 27512, and the
// exit status of a failed verify.
#include <gtest/gtest.h>

#include <string>

#include "transcript/runner.h"

namespace zv::transcript {
namespace {

std::string bytes_of(unsigned n, unsigned first = 0) {
    std::string s;
    for (unsigned i = 0; i < n; ++i) s += static_cast<char>((first + i) & 0xFF);
    return s;
}

std::string differ(const char* n) { return std::string("Verify FAILED: ") + n + " byte(s) differ\a\n"; }

// Memory 00..FF from offset 0; the file the same but for the bytes named.
const Case kCases[] = {
    {.name = "NoDifferenceAndBareV",
     .keys = "T2708\nV\nLc.bin\nV\nVc.bin,1,2,1,2\nQN\n",
     .screen = banner_then("P1U0>T2708\nChecking P1U0 as 2708\nP1U0>V\nLOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\n"
                           "P1U0>Lc.bin\nBinary-File Load of 100 bytes from offset 0 to offset 0\n"
                           "Load Completed with no errors (100 Bytes Loaded)\n"
                           "P1U0>V\nUsing: c.bin,0,0,0,0\nBinary-File Verify of 100 bytes from offset 0 to offset 0\n"
                           "Verify Completed: no differences (100 Bytes Compared)\n"
                           "P1U0>Vc.bin,1,2,1,2\n"
                           "Binary-File Verify of 2 bytes from every 2nd byte at offset 1 to offset 1\n"
                           "0002: unit 02, file 03\n" +
                           differ("1") + "P1U0>QN\n"),
     .files = {{"c.bin", bytes_of(256)}}},
    // The first and the last byte of a window of 3FF..400 on a 27512 and
    // at the top of a 2708; more than 16 differences show 16.
    {.name = "EndsOfTheWindowAndMoreThan16",
     .keys = "T27512\nLc.bin,0,0,FF00\nVd.bin,0,0,FF00\nVe.bin,0,0,FF00\nQN\n",
     .screen = banner_then("P1U0>T27512\nChecking P1U0 as 27512\nP1U0>Lc.bin,0,0,FF00\n"
                           "Binary-File Load of 100 bytes from offset 0 to offset FF00\n"
                           "Load Completed with no errors (100 Bytes Loaded)\n"
                           "P1U0>Vd.bin,0,0,FF00\nBinary-File Verify of 100 bytes from offset 0 to offset FF00\n"
                           "FF00: unit 00, file 80\nFFFF: unit FF, file 7F\n" +
                           differ("2") +
                           "P1U0>Ve.bin,0,0,FF00\nBinary-File Verify of 100 bytes from offset 0 to offset FF00\n"
                           "FF00: unit 00, file 01\nFF01: unit 01, file 02\nFF02: unit 02, file 03\n"
                           "FF03: unit 03, file 04\nFF04: unit 04, file 05\nFF05: unit 05, file 06\n"
                           "FF06: unit 06, file 07\nFF07: unit 07, file 08\nFF08: unit 08, file 09\n"
                           "FF09: unit 09, file 0A\nFF0A: unit 0A, file 0B\nFF0B: unit 0B, file 0C\n"
                           "FF0C: unit 0C, file 0D\nFF0D: unit 0D, file 0E\nFF0E: unit 0E, file 0F\n"
                           "FF0F: unit 0F, file 10\n" +
                           differ("100") + "P1U0>QN\n"),
     .files = {{"c.bin", bytes_of(256)},
               {"d.bin", "\x80" + bytes_of(254, 1) + "\x7F"},
               {"e.bin", bytes_of(256, 1)}}},
    // A hex file that fails is reported as L reports it; under ZVSTATUS a
    // failed verify ends the run with 1.
    {.name = "FileThatFailsAndExitStatus",
     .keys = "T2708\nVbad.hex\nVc.bin,0,0,3FF\nQN\n",
     .screen = banner_then("P1U0>T2708\nChecking P1U0 as 2708\nP1U0>Vbad.hex\n"
                           "Hex-File Verify of all bytes from offset 0 to offset 0\n"
                           "LOAD FAILURE: UNEXPECTED EOF ON Hex FILE (Line #2)\a\n"
                           "P1U0>Vc.bin,0,0,3FF\nLOAD FILE IS TOO BIG\a\nP1U0>QN\n"),
     .env = {{"ZVSTATUS", "1"}},
     .files = {{"bad.hex", ":0100000011EE\r\n"}, {"c.bin", bytes_of(256)}},
     .exit_status = 1},
};

ZV_TRANSCRIPT_SUITE(Verify, kCases);

}  // namespace
}  // namespace zv::transcript
