// V on simulated units: no difference, a difference at either end of the
// window, more than 16, every 2nd byte from an odd start, a file that
// fails, Ctrl-C, bare V with and without defaults, on a 2708 and a 27512,
// a whole 27512, and the exit status of a failed or cancelled verify.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "transcript/runner.h"

namespace zv::transcript {
namespace {

std::string bytes_of(unsigned n, unsigned first = 0) {
    std::string s;
    for (unsigned i = 0; i < n; ++i) s += static_cast<char>((first + i) & 0xFF);
    return s;
}

std::string differ(const char* n) { return std::string("Verify FAILED: ") + n + " byte(s) differ\a\n"; }

// A whole 27512's bytes, n & FF at each n, but for the bytes named.
std::string whole_27512(std::initializer_list<std::pair<unsigned, char>> at = {}) {
    std::string bytes = bytes_of(0x10000);
    for (const auto& [offset, value] : at) bytes[offset] = value;
    return bytes;
}

// Memory 00..FF from offset 0; the file the same but for the bytes named.
const Case kCases[] = {
    {.name = "NoDifferenceAndBareV",
     .setup = {.files = {{"c.bin", bytes_of(256)}}},
     .input = {.keys = "T2708\nV\nLc.bin\nV\nVc.bin,1,2,1,2\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T2708\nChecking P1U0 as 2708\nP1U0>V\nLOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\n"
                    "P1U0>Lc.bin\nBinary-File Load of 100 bytes from offset 0 to offset 0\n"
                    "Load Completed with no errors (100 Bytes Loaded)\n"
                    "P1U0>V\nUsing: c.bin,0,0,0,0\nBinary-File Verify of 100 bytes from offset 0 to offset 0\n"
                    "Verify Completed: no differences (100 Bytes Compared)\n"
                    "P1U0>Vc.bin,1,2,1,2\n"
                    "Binary-File Verify of 2 bytes from every 2nd byte at offset 1 to offset 1\n"
                    "0002: unit 02, file 03\n" +
                    differ("1") + "P1U0>QN\n")}},
    // The first and the last byte of a window of 3FF..400 on a 27512 and
    // at the top of a 2708; more than 16 differences show 16.
    {.name = "EndsOfTheWindowAndMoreThan16",
     .setup = {.files = {{"c.bin", bytes_of(256)},
                         {"d.bin", "\x80" + bytes_of(254, 1) + "\x7F"},
                         {"e.bin", bytes_of(256, 1)}}},
     .input = {.keys = "T27512\nLc.bin,0,0,FF00\nVd.bin,0,0,FF00\nVe.bin,0,0,FF00\nQN\n"},
     .expect = {.screen = banner_then(
                    "P1U0>T27512\nChecking P1U0 as 27512\nP1U0>Lc.bin,0,0,FF00\n"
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
                    differ("100") + "P1U0>QN\n")}},
    // The whole of a 27512 is compared at most FFFF bytes at a time: the
    // last byte of the first stretch and the unit's last byte, alone in the
    // second, each differ on their own and together.
    {.name = "WholeUnitOf64K",
     .setup = {.files = {{"c.bin", whole_27512()},
                         {"ff.bin", whole_27512({{0xFFFF, '\x7F'}})},
                         {"fe.bin", whole_27512({{0xFFFE, '\x80'}})},
                         {"both.bin", whole_27512({{0xFFFE, '\x80'}, {0xFFFF, '\x7F'}})}}},
     .input = {.keys = "T27512\nLc.bin\nVc.bin\nVff.bin\nVfe.bin\nVboth.bin\nQN\n"},
     .expect = {.screen = banner_then("P1U0>T27512\nChecking P1U0 as 27512\nP1U0>Lc.bin\n"
                                      "Binary-File Load of 10000 bytes from offset 0 to offset 0\n"
                                      "Load Completed with no errors (10000 Bytes Loaded)\n"
                                      "P1U0>Vc.bin\nBinary-File Verify of 10000 bytes from offset 0 to offset 0\n"
                                      "Verify Completed: no differences (10000 Bytes Compared)\n"
                                      "P1U0>Vff.bin\nBinary-File Verify of 10000 bytes from offset 0 to offset 0\n"
                                      "FFFF: unit FF, file 7F\n" +
                                      differ("1") +
                                      "P1U0>Vfe.bin\nBinary-File Verify of 10000 bytes from offset 0 to offset 0\n"
                                      "FFFE: unit FE, file 80\n" +
                                      differ("1") +
                                      "P1U0>Vboth.bin\nBinary-File Verify of 10000 bytes from offset 0 to offset 0\n"
                                      "FFFE: unit FE, file 80\nFFFF: unit FF, file 7F\n" +
                                      differ("2") + "P1U0>QN\n")}},
    // A hex file that fails is reported as L reports it; under ZVSTATUS a
    // failed verify ends the run with 1.
    {.name = "FileThatFailsAndExitStatus",
     .setup = {.files = {{"bad.hex", ":0100000011EE\r\n"}, {"c.bin", bytes_of(256)}}},
     .program = {.env = {{"ZVSTATUS", "1"}}},
     .input = {.keys = "T2708\nVbad.hex\nVc.bin,0,0,3FF\nQN\n"},
     .expect = {.screen = banner_then("P1U0>T2708\nChecking P1U0 as 2708\nP1U0>Vbad.hex\n"
                                      "Hex-File Verify of all bytes from offset 0 to offset 0\n"
                                      "LOAD FAILURE: UNEXPECTED EOF ON Hex FILE (Line #2)\a\n"
                                      "P1U0>Vc.bin,0,0,3FF\nLOAD FILE IS TOO BIG\a\nP1U0>QN\n"),
                .exit_status = 1}},
};

ZV_TRANSCRIPT_SUITE(Verify, kCases);

std::string hex(unsigned v, const char* form = "%X") {
    char s[16];
    std::snprintf(s, sizeof s, form, v);
    return s;
}

// `bytes` with the bytes at the offsets named changed to the values named.
std::string changed(std::string bytes, std::initializer_list<std::pair<unsigned, unsigned>> at) {
    for (const auto& [offset, value] : at) bytes[offset] = static_cast<char>(value);
    return bytes;
}

// Intel hex records of 16 bytes each from address 0, byte n holding n+1,
// and the end record.
std::string ihex_counting(unsigned records) {
    std::string out;
    for (unsigned r = 0; r < records; ++r) {
        const unsigned address = r * 16;
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        out += ":10" + hex(address, "%04X") + "00";
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned b = (address + i + 1) & 0xFF;
            out += hex(b, "%02X");
            sum += b;
        }
        out += hex((0x100 - (sum & 0xFF)) & 0xFF, "%02X") + "\r\n";
    }
    return out + ":00000001FF\r\n";
}

// The same rows on the smallest and the largest type, in a window of the
// top 256 bytes, so that its last byte is the unit's last.
std::vector<Case> both_types() {
    std::vector<Case> cases;
    const std::string c = bytes_of(256);
    std::initializer_list<std::pair<unsigned, unsigned>> sixteen = {
        {0x00, 0x55}, {0x10, 0x45}, {0x20, 0x75}, {0x30, 0x65}, {0x40, 0x15}, {0x50, 0x05}, {0x60, 0x35}, {0x70, 0x25},
        {0x80, 0xD5}, {0x90, 0xC5}, {0xA0, 0xF5}, {0xB0, 0xE5}, {0xC0, 0x95}, {0xD0, 0x85}, {0xE0, 0xB5}, {0xF0, 0xA5}};
    std::string shown;  // the sixteen difference lines, filled per type
    for (const auto& [type, size] : {std::pair<const char*, unsigned>{"2708", 0x400}, {"27512", 0x10000}}) {
        const unsigned w = size - 0x100;
        const std::string t = std::string(type);
        const std::string window = hex(w);
        const std::string checking = "P1U0>T" + t + "\nChecking P1U0 as " + t + "\n";
        shown.clear();
        for (const auto& [offset, value] : sixteen)
            shown += hex(w + offset, "%04X") + ": unit " + hex(offset, "%02X") + ", file " + hex(value, "%02X") + "\n";
        const std::string verify_window = "Binary-File Verify of 100 bytes from offset 0 to offset " + window + "\n";

        // Bare V before any load; no difference; the window's first and last
        // byte; 16 differences, all shown; 17, of which 16 are shown.
        cases.push_back(
            {.name = "Differences" + t,
             .setup = {.files = {{"c.bin", c},
                                 {"d.bin", changed(c, {{0x00, 0x80}, {0xFF, 0x7F}})},
                                 {"16.bin", changed(c, sixteen)},
                                 {"17.bin", changed(changed(c, sixteen), {{0xFF, 0x00}})}}},
             .input = {.keys = "T" + t + "\nV\nLc.bin,0,0," + window + "\nVc.bin,0,0," + window + "\nVd.bin,0,0," +
                               window + "\nV16.bin,0,0," + window + "\nV17.bin,0,0," + window + "\nQN\n"},
             .expect = {.screen = banner_then(
                            checking + "P1U0>V\nLOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\n" + "P1U0>Lc.bin,0,0," +
                            window + "\nBinary-File Load of 100 bytes from offset 0 to offset " + window +
                            "\nLoad Completed with no errors (100 Bytes Loaded)\n" + "P1U0>Vc.bin,0,0," + window +
                            "\n" + verify_window + "Verify Completed: no differences (100 Bytes Compared)\n" +
                            "P1U0>Vd.bin,0,0," + window + "\n" + verify_window + hex(w, "%04X") +
                            ": unit 00, file 80\n" + hex(w + 0xFF, "%04X") + ": unit FF, file 7F\n" + differ("2") +
                            "P1U0>V16.bin,0,0," + window + "\n" + verify_window + shown + differ("10") +
                            "P1U0>V17.bin,0,0," + window + "\n" + verify_window + shown + differ("11") +
                            "P1U0>QN\n")}});

        // Loaded and verified from every 2nd byte at offset 1: a changed
        // byte the window takes differs, one it steps over does not.
        cases.push_back(
            {.name = "EveryOtherByteFromAnOddStart" + t,
             .setup = {.files = {{"c.bin", c}, {"f.bin", changed(c, {{0x40, 0xBB}, {0x41, 0xAA}})}}},
             .input = {.keys = "T" + t + "\nLc.bin,1,0," + window + ",2\nVc.bin,1,0," + window + ",2\nVf.bin,1,0," +
                               window + ",2\nQN\n"},
             .expect = {.screen = banner_then(
                            checking + "P1U0>Lc.bin,1,0," + window + ",2\n" +
                            "Binary-File Load of 80 bytes from every 2nd byte at offset 1 to offset " + window + "\n" +
                            "Load Completed with no errors (80 Bytes Loaded)\n" + "P1U0>Vc.bin,1,0," + window + ",2\n" +
                            "Binary-File Verify of 80 bytes from every 2nd byte at offset 1 to offset " + window +
                            "\n" + "Verify Completed: no differences (80 Bytes Compared)\n" + "P1U0>Vf.bin,1,0," +
                            window + ",2\n" +
                            "Binary-File Verify of 80 bytes from every 2nd byte at offset 1 to offset " + window +
                            "\n" + hex(w + 0x20, "%04X") + ": unit 41, file AA\n" + differ("1") + "P1U0>QN\n")}});

        // A hex file that fails after a record that differs shows the
        // failure alone; a window one byte past the unit's end is refused.
        cases.push_back(
            {.name = "FilesThatFail" + t,
             .setup = {.files = {{"bad.hex", ":0100000011EE\r\n"}, {"c.bin", c}}},
             .input = {.keys = "T" + t + "\nVbad.hex\nVc.bin,0,0," + hex(w + 1) + "\nQN\n"},
             .expect = {.screen = banner_then(checking +
                                              "P1U0>Vbad.hex\nHex-File Verify of all bytes from offset 0 to offset 0\n"
                                              "LOAD FAILURE: UNEXPECTED EOF ON Hex FILE (Line #2)\a\n"
                                              "P1U0>Vc.bin,0,0," +
                                              hex(w + 1) + "\nLOAD FILE IS TOO BIG\a\nP1U0>QN\n")}});

        // Ctrl-C waiting in the script when V is 10 records into a file that
        // differs from the unit: cancelled, nothing compared, the run's only
        // failure (exit status 1); the bare V after it still repeats L's
        // defaults and finds the unit as L left it.
        cases.push_back(
            {.name = "CtrlC" + t,
             .setup = {.files = {{"c.bin", c}, {"long.hex", ihex_counting(40)}}},
             .program = {.env = {{"ZVSTATUS", "1"}}},
             .input = {.keys = "T" + t + "\nLc.bin\nVlong.hex\n\x03V\nQN\n"},
             .expect = {.screen = banner_then(checking +
                                              "P1U0>Lc.bin\nBinary-File Load of 100 bytes from offset 0 to offset 0\n"
                                              "Load Completed with no errors (100 Bytes Loaded)\n"
                                              "P1U0>Vlong.hex\nHex-File Verify of all bytes from offset 0 to offset 0\n"
                                              "[CANCELLED]\n"
                                              "P1U0>V\nUsing: c.bin,0,0,0,0\n"
                                              "Binary-File Verify of 100 bytes from offset 0 to offset 0\n"
                                              "Verify Completed: no differences (100 Bytes Compared)\nP1U0>QN\n"),
                        .exit_status = 1}});
    }
    return cases;
}

const std::vector<Case> kBothTypes = both_types();
ZV_TRANSCRIPT_SUITE(VerifyOnBothTypes, kBothTypes);

}  // namespace
}  // namespace zv::transcript
