// L on simulated units, as an operator sees it: files from objcopy and
// srec_cat loaded and written back with W, the load window, defaults,
// failures with their line numbers, cancel, faulty memory, quiet files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "transcript/config_fixture.h"
#include "transcript/runner.h"

namespace zv::transcript {
namespace {

// Returns the named file's bytes from the fixture directory, whose path comes from the
// ZV_LOAD_FIXTURES macro. Cases use it twice over: to place a file in the run's directory and as
// the reference that written-back data is compared with.
std::string fixture(const char* name) { return read_file(std::string(ZV_LOAD_FIXTURES) + "/" + name); }

// Screen text for an argument refused on a typed command: the offending word in quotes, then the
// message, then the bell before the line end. Failures with no word to point at, such as LOAD FILE
// IS TOO BIG or a refused repeat of the defaults, show no NEAR line, so those cases spell out
// their text in full.
std::string error(const std::string& word, const std::string& message) {
    // The word is given as the program cuts it from the line. For L"none here" that is "none with
    // its opening quote, because the shown word ends at the blank.
    return "COMMAND ERROR NEAR \"" + word + "\"\n" + message + "\a\n";
}

// These three hold the echoed command as well as the reply, so they fit only where the prompt is
// P1U0>. Tests that select another unit write the lines out. They must stay defined above kCases,
// which copies them while the file's globals are set up in order of definition.
const std::string k27128 = "P1U0>T27128\nChecking P1U0 as 27128\n";
const std::string k2764 = "P1U0>T2764\nChecking P1U0 as 2764\n";
const std::string k27512 = "P1U0>T27512\nChecking P1U0 as 27512\n";

// What ? prints ahead of the unit rows. It starts and ends with an empty line, so a row can be
// appended directly. kHeading further down holds the same text, and a change to the listing has to
// reach both.
const std::string kListingHead =
    "\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
    "No.  No.  Type  Inactive Address Feature Defaults\n\n";

// Follows the completion line of a load that succeeded, so it has no bell. It also means that
// older defaults are gone: in DefaultsNeedANameOf64AtMost the 64-character name kept by the first
// load is listed as (none) after the second.
const std::string kNotKept = "Load defaults not kept: the file name is longer than 64 characters\n";

// The count is passed as the program prints it, in upper-case hex without leading zeros: a
// 256-byte file is "100", the fixture image "2F31". A load that had to correct write errors prints
// a different line and can't use this.
std::string completed(const char* bytes) {
    return std::string("Load Completed with no errors (") + bytes + " Bytes Loaded)\n";
}

// ":LLAAAA00<data>CC" with the data bytes first, first + 1, ...
std::string ihex_data(unsigned address, unsigned count, unsigned first = 0) {
    // The longest text written here is the record's head, nine characters and the terminating
    // zero: colon, two count digits, four address digits and the type 00. That holds for a count
    // up to FF and an address up to FFFF.
    char piece[16];
    std::snprintf(piece, sizeof piece, ":%02X%04X00", count, address);
    std::string text = piece;
    // The checksum covers the count, both address bytes, the type and the data. The type is 00 and
    // adds nothing. For address 1FE0 with 16 bytes the sum starts at 10 + 1F + E0 = 10F.
    unsigned sum = count + (address >> 8) + (address & 0xFF);
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(piece, sizeof piece, "%02X", (first + i) & 0xFF);
        text += piece;
        // The sum takes the value unmasked while the digits above are cut to a byte. That does no
        // harm, because only the low byte of the sum is used, and it lets ihex_records pass a
        // whole address such as 1F0 as the first value.
        sum += first + i;
    }
    // Two's complement of the sum's low byte. Sixteen bytes 00 to 0F at address 0 give 10 + 78 =
    // 88, so the record ends in 78. The outer mask is for a low byte of 00, where 100 - 0 would
    // otherwise print three digits.
    std::snprintf(piece, sizeof piece, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return text + piece;
}

std::string ihex_records(unsigned count, unsigned at = 0) {
    std::string out;
    // Address and first value advance together, so the byte at any address is the low byte of that
    // address. Sixteen records therefore hold the same 256 bytes as counting(256), which lets
    // WindowWidthsAndTargets use a binary and a hex file with the same contents.
    for (unsigned i = 0; i < count; ++i) out += ihex_data(at + i * 16, 16, at + i * 16);
    // The end record is part of the result; a reader that meets the end of the file without one
    // reports UNEXPECTED EOF, as 2.hex in ReaderFailuresNameTheLine shows. Put extra records in
    // front of this text, not behind it.
    return out + ":00000001FF\r\n";
}

struct RoundTrip {
    // Names the fixture, the file in the run's directory, the argument of L and, with its dots
    // replaced, the test.
    const char* file;
    // The file address, in hex, that lands on offset 0 of the unit. Images linked high need it to
    // fit the device; empty means the command is typed without a start.
    const char* start;
    // The word the load line opens with, which shows the format the program recognised from the
    // contents. "Binary" also switches the expected length from "all" to a number.
    const char* kind;
    // Lines the records themselves give rise to, printed between the load line and the completion
    // line. Empty when the file carries neither a header text nor a start address that is
    // reported.
    const char* special;
};

// Each real-tool file loaded into a 27128 and written back: the file W
// writes is the binary the tool converted from.
std::vector<Case> round_trips() {
    // The starts match where the tool placed the image. In objcopy_segment.hex the data begins at
    // 2F000, far outside a 27128 of 4000h bytes; with that start it occupies offsets 0 to 2F30.
    // The S-record rows also pin the width of the entry address: 012345 in six digits, 7F000000 in
    // eight.
    const RoundTrip trips[] = {
        {"objcopy.hex", "", "Hex", ""},
        {"objcopy_segment.hex", "2F000", "Hex", "Start Address: 2000F000\n"},
        {"objcopy_linear.hex", "1234F800", "Hex", ""},
        {"srec_cat_segment.hex", "1E000", "Hex", "Start Address: 0001E000\n"},
        {"srec_cat_linear.hex", "7FFFF000", "Hex", ""},
        {"objcopy.srec", "", "S", "Sign On: \"objcopy.srec\"\nProgram Entry: 000000\n"},
        {"objcopy_s3.srec", "", "S", "Sign On: \"objcopy_s3.srec\"\nProgram Entry: 000000\n"},
        {"srec_cat.s19", "", "S", "Sign On: \"http://srecord.sourceforge.net/\"\nProgram Entry: 000100\n"},
        {"srec_cat.s28", "12345", "S", "Sign On: \"http://srecord.sourceforge.net/\"\nProgram Entry: 012345\n"},
        {"srec_cat.s37", "7F000000", "S", "Sign On: \"http://srecord.sourceforge.net/\"\nProgram Entry: 7F000000\n"},
        {"image.bin", "", "Binary", ""},
    };
    std::vector<Case> cases;
    for (const RoundTrip& t : trips) {
        std::string name;
        // A GoogleTest name can't hold a dot, so srec_cat.s19 becomes srec_cat_s19. Two files
        // whose names differ only in a dot against an underscore would end up with the same test
        // name.
        for (const char* p = t.file; *p; ++p) name += (*p == '.' || *p == '_') ? '_' : *p;
        // An empty start drops the comma too, so these rows also cover L with nothing but a name.
        const std::string arguments = std::string(t.file) + (*t.start ? std::string(",") + t.start : "");
        // A binary file's length is known from its size before loading and is printed; for a
        // record file the load line can only say "all".
        const std::string length = std::string(t.kind) == "Binary" ? "2F31" : "all";
        // The load line prints a start even when none was typed, and then it is 0.
        const std::string start = *t.start ? t.start : "0";
        cases.push_back(
            Case{.name = "RoundTrip_" + name,
                 .setup = {.files = {{t.file, fixture(t.file)}}},
                 .input = {.keys = "T27128\nL" + arguments + "\nWout.bin,0,2F31\nQN\n"},
                 .expect = {.screen = banner_then(k27128 + "P1U0>L" + arguments + "\n" + t.kind + "-File Load of " +
                                                  length + " bytes from offset " + start + " to offset 0\n" +
                                                  t.special + completed("2F31") +
                                                  "P1U0>Wout.bin,0,2F31\nWriting 2F31 bytes to file\nP1U0>QN\n"),
                            .after = [](const std::string& dir) {
                                // The reference is read from the fixture directory, because the
                                // run's own directory holds image.bin only in the row that loads
                                // it.
                                EXPECT_EQ(read_file(dir + "/out.bin"), fixture("image.bin"));
                            }}});
    }
    return cases;
}

ZV_TRANSCRIPT_SUITE(LoadRoundTrip, round_trips());

// A 256-byte binary whose byte i is i.
std::string counting(unsigned n) {
    std::string s;
    // With each byte equal to its offset, a wrong start, width or target shows up in what is
    // written back. The cast keeps the low byte, so a length above 256 would start again at 00.
    for (unsigned i = 0; i < n; ++i) s += static_cast<char>(i);
    return s;
}

// The arguments of L are name, start, length, target and width, in hex: La.bin,10,20,100,0 loads
// 32 bytes from offset 16 to offset 256. A length of 0 or none means as much as the file holds,
// and a width of 0 or none means consecutive bytes. Keys are the whole session as typed, so the
// screen text has to echo them command by command. Sessions end with QN, or with QY where
// ZARVO.CFG is examined afterwards.
const Case kCases[] = {
    // The window, every n-th byte and the target, checked through W.
    {.name = "WindowWidthsAndTargets",
     .setup = {.files = {{"c.bin", counting(256)}, {"c.hex", ihex_records(16)}}},
     .input = {.keys =
                   "T2708\nLc.bin,1,4,3F0,2\nLc.hex,10,0,10,3\nLc.hex,22,#8,3F8,4\nW o.bin,3F0,10\nWs.bin,10,8\nQN\n"},
     .expect =
         {.screen = banner_then(
              "P1U0>T2708\nChecking P1U0 as 2708\nP1U0>Lc.bin,1,4,3F0,2\n"
              "Binary-File Load of 4 bytes from every 2nd byte at offset 1 to offset 3F0\n" +
              completed("4") +
              "P1U0>Lc.hex,10,0,10,3\nHex-File Load of all bytes from every 3rd byte at offset 10 to offset 10\n" +
              completed("50") +
              "P1U0>Lc.hex,22,#8,3F8,4\nHex-File Load of 8 bytes from every 4th byte at offset 22 to offset 3F8\n" +
              completed("8") + "P1U0>W o.bin,3F0,10\n" + error("W", "MISSING FILENAME ARGUMENT") +
              "P1U0>Ws.bin,10,8\nWriting 8 bytes to file\nP1U0>QN\n"),
          .after =
              [](const std::string& dir) {
                  // The second load takes every third byte from 10 on: 10, 13, 16 and so to FD,
                  // 240 / 3 = 80 or 50h bytes, placed from offset 10. Ws.bin,10,8 reads back the
                  // first eight. The other two loads go to 3F0 and 3F8, the last one filling a
                  // 2708 exactly to 3FF, and leave these bytes alone. The literal holds no zero
                  // byte, so comparing it as a C string covers its full length.
                  EXPECT_EQ(read_file(dir + "/s.bin"), "\x10\x13\x16\x19\x1C\x1F\x22\x25");
              }}},
    {.name = "WindowEndAndOutsideTheDevice",
     .setup = {.files = {{"b.hex", ihex_data(0x1FE0, 16, 0xA0) + ihex_data(0x1FF0, 16, 0xB0) +
                                       ihex_data(0x2000, 16, 0xC0) + ihex_data(0x1FF8, 16, 0xD0) + ":00000001FF\r\n"}}},
     .input = {.keys = "T2764\nLb.hex,1FF8,10\nLb.hex\nWo.bin,1FF0,10\nQN\n"},
     .expect =
         {
             .screen =
                 banner_then(k2764 +
                             "P1U0>Lb.hex,1FF8,10\n"
                             "Hex-File Load of 10 bytes from offset 1FF8 to offset 0\n" +
                             completed("20") +
                             "P1U0>Lb.hex\nHex-File Load of all bytes from offset 0 to offset 0\n"
                             "LOAD ATTEMPTED OUTSIDE OF EMULATED DEVICE (Line #3)\a\n"
                             "P1U0>Wo.bin,1FF0,10\nWriting 10 bytes to file\nP1U0>QN\n"),
             .after =
                 [](const std::string& dir) {
                     // The records before the one that would not fit are in the unit.
                     std::string want;
                     // The first load put its window at offset 0, so 1FF0 to 1FFF are written only
                     // by the second load's second record, B0 to BF. The record at 2000 then stops
                     // the load, and the fourth, which would put D0 to D7 at 1FF8, must not be
                     // reached. The first load's count of 20 for a window of 10 comes from that
                     // overlap: 8 + 8 + 16 bytes fall inside 1FF8 to 2007, and bytes written twice
                     // are counted twice.
                     for (int i = 0; i < 16; ++i) want += static_cast<char>(0xB0 + i);
                     EXPECT_EQ(read_file(dir + "/o.bin"), want);
                 },
         }},
    {.name = "DefaultsRepeatAndAreSaved",
     .setup = {.files = {{"a.bin", counting(256)}}},
     .input = {.keys = "T2764\nL\nLa.bin,10,20,100,0\n?\nL\nQY\n"},
     .expect = {.screen = banner_then(
                    k2764 +
                    "P1U0>L\nLOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\n"
                    "P1U0>La.bin,10,20,100,0\nBinary-File Load of 20 bytes from offset 10 to offset 100\n" +
                    completed("20") +
                    "P1U0>?\n\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
                    "No.  No.  Type  Inactive Address Feature Defaults\n\n"
                    "1    0    2764  LOW      0000    (none)  a.bin,10,20,100\n"
                    "P1U0>L\nUsing: a.bin,10,20,100,0\n"
                    "Binary-File Load of 20 bytes from offset 10 to offset 100\n" +
                    completed("20") + "P1U0>QY\n"),
                .after =
                    [](const std::string& dir) {
                        const std::string cfg = read_file(dir + "/ZARVO.CFG");
                        // Only the name is looked for here; NameOf64IsSaved compares the complete
                        // file. On the screen the same defaults appear in two forms: ? leaves off
                        // trailing zeros, a.bin,10,20,100, while Using: prints all four numbers.
                        EXPECT_NE(cfg.find("a.bin"), std::string::npos);
                    }}},
    // Load defaults belong to their unit and outlast a change of its type:
    // repeated on a smaller device they are checked against it, a target
    // on its last byte taken, one past it or a length past its end refused.
    {.name = "DefaultsAfterTheTypeChanged",
     .setup = {.files = {{"a.bin", counting(256)}}},
     .input = {.keys = "T27512\nLa.bin,10,1,1FFF\nU1 T2764\nL\nU0 T2764\nL\nT27512\nLa.bin,10,2,1FFF\nT2764\nL\n"
                       "T27512\nLa.bin,0,0,2000\nT2764\nL\nQN\n"},
     .expect = {.screen = banner_then(
                    k27512 + "P1U0>La.bin,10,1,1FFF\nBinary-File Load of 1 bytes from offset 10 to offset 1FFF\n" +
                    completed("1") +
                    "P1U0>U1 T2764\nChecking P1U1 as 2764\n"
                    "P1U1>L\nLOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\n"
                    "P1U1>U0 T2764\nChecking P1U0 as 2764\nP1U0>L\nUsing: a.bin,10,1,1FFF,0\n"
                    "Binary-File Load of 1 bytes from offset 10 to offset 1FFF\n" +
                    completed("1") + k27512 +
                    "P1U0>La.bin,10,2,1FFF\nBinary-File Load of 2 bytes from offset 10 to offset 1FFF\n" +
                    completed("2") + k2764 + "P1U0>L\nUsing: a.bin,10,2,1FFF,0\nINVALID LENGTH ARGUMENT\a\n" + k27512 +
                    "P1U0>La.bin,0,0,2000\nBinary-File Load of 100 bytes from offset 0 to offset 2000\n" +
                    completed("100") + k2764 +
                    "P1U0>L\nUsing: a.bin,0,0,2000,0\nINVALID TARGET ADDRESS ARGUMENT\a\nP1U0>QN\n")}},
    // ZARVO.CFG keeps 64 characters of a name; a longer one is loaded but
    // kept as no defaults at all, and the operator is told.
    {.name = "DefaultsNeedANameOf64AtMost",
     .setup = {.files = {{std::string(64, 'n'), counting(256)}, {std::string(65, 'n'), counting(256)}}},
     .input = {.keys = "T2764\nL" + std::string(64, 'n') + ",1,20\n?\nL" + std::string(65, 'n') + ",1,20\n?\nL\nQN\n"},
     .expect = {.screen = banner_then(
                    k2764 + "P1U0>L" + std::string(64, 'n') + ",1,20\n" +
                    "Binary-File Load of 20 bytes from offset 1 to offset 0\n" + completed("20") + "P1U0>?\n" +
                    kListingHead + "1    0    2764  LOW      0000    (none)  " + std::string(38, 'n') + "\n" +
                    std::string(41, ' ') + std::string(26, 'n') + ",1,20\n" + "P1U0>L" + std::string(65, 'n') +
                    ",1,20\n" + "Binary-File Load of 20 bytes from offset 1 to offset 0\n" + completed("20") +
                    kNotKept + "P1U0>?\n" + kListingHead + "1    0    2764  LOW      0000    (none)  (none)\n" +
                    "P1U0>L\nLOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\nP1U0>QN\n")}},
    {.name = "NameOf64IsSaved",
     .setup = {.files = {{std::string(64, 'n'), counting(256)}}},
     .input = {.keys = "T2764\nL" + std::string(64, 'n') + ",1,20\nQY\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>L" + std::string(64, 'n') + ",1,20\n" +
                                      "Binary-File Load of 20 bytes from offset 1 to offset 0\n" + completed("20") +
                                      "P1U0>QY\n"),
                .after =
                    [](const std::string& dir) {
                        // Compares the whole configuration, so a stray or lost field fails too.
                        // The size 8192 is the 2764's, and the length typed as 20 is stored as
                        // 0x20. Target and width were not typed and are left out of the
                        // initialiser, which gives them their default values.
                        EXPECT_EQ(read_file(dir + "/ZARVO.CFG"), cfg_file(1, 0,
                                                                          {{.port = 1,
                                                                            .unit = 0,
                                                                            .size = 8192,
                                                                            .load_start = 1,
                                                                            .load_length = 0x20,
                                                                            .file = std::string(64, 'n')}}));
                    }}},
    {.name = "ArgumentErrors",
     .setup = {.files = {{"a.bin", counting(256)}, {"empty", ""}, {"big.bin", std::string(0x2001, 'x')}}},
     .input = {.keys = "T2764\nLa.bin,0,0,2000\nLa.bin,,2001\nLa.bin,,,,10000\nLnone.bin\nLempty\nLa.bin,100\n"
                       "Lbig.bin\nLa.bin,0,101\nQN\n"},
     .expect = {.screen = banner_then(k2764 + "P1U0>La.bin,0,0,2000\n" +
                                      error("2000", "INVALID TARGET ADDRESS ARGUMENT") + "P1U0>La.bin,,2001\n" +
                                      error("2001", "INVALID LENGTH ARGUMENT") + "P1U0>La.bin,,,,10000\n" +
                                      error("10000", "INVALID WIDTH ARGUMENT") + "P1U0>Lnone.bin\n" +
                                      error("none.bin", "CAN'T OPEN LOAD FILE (No such file or directory)") +
                                      "P1U0>Lempty\n" + error("empty", "LOAD FILE IS EMPTY") + "P1U0>La.bin,100\n" +
                                      error("100", "INVALID START ARGUMENT") +
                                      "P1U0>Lbig.bin\nLOAD FILE IS TOO BIG\a\n"
                                      "P1U0>La.bin,0,101\n" +
                                      error("101", "INVALID LENGTH ARGUMENT") + "P1U0>QN\n")}},
    {.name = "ReaderFailuresNameTheLine",
     .setup = {.files = {{"1.hex", ihex_data(0, 16) + "\r\n\r\n  " + ihex_data(0x10, 16) + ":03002000AABBXX00\r\n"},
                         {"2.hex", ihex_data(0, 16) + ihex_data(0x10, 16)},
                         {"3.s", "S1030000FC\nS1030000FD\nS9030000FC\n"},
                         {"4.s", "S1030000FC\r\nS2030100FB\r\n"},
                         {"5.hex", ihex_records(2) + " trailing\r\n\x1A\r\n"}}},
     .input = {.keys = "T2764\nL1.hex\nL2.hex\nL3.s\nL4.s\nL5.hex\nQN\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>L1.hex\nHex-File Load of all bytes from offset 0 to offset 0\n"
                                      "LOAD FAILURE: INVALID HEX DIGIT ON DATA BYTE 02 (Line #3)\a\n"
                                      "P1U0>L2.hex\nHex-File Load of all bytes from offset 0 to offset 0\n"
                                      "LOAD FAILURE: UNEXPECTED EOF ON Hex FILE (Line #3)\a\n"
                                      "P1U0>L3.s\nS-File Load of all bytes from offset 0 to offset 0\n"
                                      "LOAD FAILURE: CHECKSUM MISMATCH (Line #2)\a\n"
                                      "P1U0>L4.s\nS-File Load of all bytes from offset 0 to offset 0\n"
                                      "LOAD FAILURE: BAD LENGTH VALUE (Line #2)\a\n"
                                      "P1U0>L5.hex\nHex-File Load of all bytes from offset 0 to offset 0\n" +
                                      completed("20") +
                                      "WARNING: MORE DATA EXISTS IN Hex FILE FOLLOWING EOF  RECORD (Line #3) IGNORED\n"
                                      "P1U0>QN\n")}},
    // A Ctrl-C that is the next key stops the load at its next poll: the
    // tenth record, or the first piece of a binary file.
    {.name = "CancelAndWhatIsKept",
     .setup = {.files = {{"long.hex", ihex_records(40)}, {"l.bin", std::string(0x4000, 'l')}}},
     .input = {.keys = "T27512\nLlong.hex\n\x03Ll.bin\n\x03QN\n"},
     .expect = {.screen = banner_then(
                    k27512 + "P1U0>Llong.hex\nHex-File Load of all bytes from offset 0 to offset 0\n"
                             "[CANCELLED]\nLoad Incomplete A0 bytes loaded with #0 corrected RAM write error(s)\n"
                             "P1U0>Ll.bin\nBinary-File Load of 4000 bytes from offset 0 to offset 0\n"
                             "[CANCELLED]\nLoad Incomplete 0 bytes loaded with #0 corrected RAM write error(s)\n"
                             "P1U0>QN\n")}},
    {.name = "CorrectedAndUncorrectableWrites",
     .setup = {.files = {{"a.hex", ihex_records(32)}, {"a.bin", counting(256)}}},
     .program = {.env = {{"ZVSIM", "flaky@P1U0:0100:3,stuck@P1U1:0134,stuck@P1U1:1234"}}},
     .input = {.keys = "T27512\nLa.hex\nU1 T27512\nLa.hex\nLa.bin,0,0,1200\nQN\n"},
     .expect = {.screen = banner_then(
                    k27512 + "P1U0>La.hex\nHex-File Load of all bytes from offset 0 to offset 0\n"
                             "Load Completed with #1 corrected RAM write error(s) (200 Bytes Loaded)\n"
                             "P1U0>U1 T27512\nChecking P1U1 as 27512\nP1U1>La.hex\n"
                             "Hex-File Load of all bytes from offset 0 to offset 0\n"
                             "UNCORRECTABLE ERROR WRITING EMULATOR RAM AT LOCATION 0134\a\n"
                             "P1U1>La.bin,0,0,1200\nBinary-File Load of 100 bytes from offset 0 to offset 1200\n"
                             "UNCORRECTABLE ERROR WRITING EMULATOR RAM AT LOCATION 1234\a\n"
                             "P1U1>QN\n")}},
    // A quiet command file silences the progress lines, not the errors or
    // what the records say.
    {.name = "QuietCommandFile",
     .setup = {.files = {{"q.cmd", "Ls.hex\nLbad.hex\nLs.hex\n"},
                         {"s.hex", ":0400000300001000E9\r\n" + ihex_records(1)},
                         {"bad.hex", ihex_data(0, 16) + ":00000001FE\r\n"}}},
     .input = {.keys = "T2764\n@q.cmd,Q\nQN\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>@q.cmd,Q\nq.cmd>Ls.hex\nStart Address: 00001000\n"
                                      "q.cmd>Lbad.hex\nLOAD FAILURE: CHECKSUM MISMATCH (Line #2)\a\nP1U0>QN\n")}},
};
// Some counts in the cases above follow from the files. long.hex stops at its tenth record with 10
// * 16 = A0 bytes in the unit. With a.bin loaded at 1200, the stuck cell at 1234 is met by byte 34
// of the file, while the one at 0134 lies below the target and stays out of it. In
// QuietCommandFile the failed Lbad.hex also ends the command file: its third line is not run, and
// the next prompt is the keyboard's.
ZV_TRANSCRIPT_SUITE(LoadTranscript, kCases);

const std::string kHeading =
    "\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
    "No.  No.  Type  Inactive Address Feature Defaults\n\n";
// The listing for a session whose only active unit is P1U0 as a 2764, with the echoed ? in front.
// The text passed in goes into the last column, so quotes and dropped trailing numbers must be
// written as the program lists them: a name with a comma and start 2 is "a,b.bin",2 in quotes.
std::string listed(const std::string& defaults) {
    // The fixed part of the row is 41 characters wide, and a long name is broken after 38 more, at
    // column 79. Callers put that break in themselves: for a 64-character name, 38 characters, a
    // line end, 41 blanks and the other 26.
    return "P1U0>?\n" + kHeading + "1    0    2764  LOW      0000    (none)  " + defaults + "\n";
}

// Names as Linux users write them: in quotes with blanks, commas and
// escapes, and in the home directory. What is kept, listed and repeated is
// the name as opened, in a form that types back.
const Case kNameCases[] = {
    {.name = "QuotedAndHomeNames",
     .setup = {.files = {{"my fw.bin", counting(16)},
                         {"a,b.bin", counting(16)},
                         {"h/fw.bin", counting(16)},
                         {"h/my x.bin", counting(16)},
                         {"q\"x.bin", counting(16)}}},
     .program = {.env = {{"HOME", "h"}}},
     .input = {.keys = "T2764\nL\"my fw.bin\"\nL\nL\"a,b.bin\",2\n?\nL~/fw.bin\n?\nL\"~/my x.bin\",,,100\nL\n"
                       "L\"q\\\"x.bin\"\n?\nL\"a\\x00b\"\nL\"none here\"\nQN\n"},
     .expect = {.screen = banner_then(
                    k2764 + "P1U0>L\"my fw.bin\"\nBinary-File Load of 10 bytes from offset 0 to offset 0\n" +
                    completed("10") +
                    "P1U0>L\nUsing: \"my fw.bin\",0,0,0,0\nBinary-File Load of 10 bytes from offset 0 to offset 0\n" +
                    completed("10") + "P1U0>L\"a,b.bin\",2\nBinary-File Load of E bytes from offset 2 to offset 0\n" +
                    completed("E") + listed("\"a,b.bin\",2") +
                    "P1U0>L~/fw.bin\n"
                    "Binary-File Load of 10 bytes from offset 0 to offset 0\n" +
                    completed("10") + listed("h/fw.bin") +
                    "P1U0>L\"~/my x.bin\",,,100\nBinary-File Load of 10 bytes from offset 0 to offset 100\n" +
                    completed("10") +
                    "P1U0>L\nUsing: \"h/my x.bin\",0,0,100,0\n"
                    "Binary-File Load of 10 bytes from offset 0 to offset 100\n" +
                    completed("10") + "P1U0>L\"q\\\"x.bin\"\nBinary-File Load of 10 bytes from offset 0 to offset 0\n" +
                    completed("10") + listed("\"q\\\"x.bin\"") + "P1U0>L\"a\\x00b\"\n" +
                    error("\"a\\x00b\"", "FILE NAME HOLDS A ZERO BYTE") + "P1U0>L\"none here\"\n" +
                    error("\"none", "CAN'T OPEN LOAD FILE (No such file or directory)") + "P1U0>QN\n")}},
    // The 64 characters a unit keeps count the name as opened: "~/" and
    // escapes may make it longer or shorter than typed.
    {.name = "KeptNameLimitCountsTheOpenedName",
     .setup = {.files = {{"hh/" + std::string(61, 'n'), "x"},
                         {"hh/" + std::string(62, 'n'), "x"},
                         {"A" + std::string(63, 'a'), "x"},
                         {"A" + std::string(64, 'a'), "x"}}},
     .program = {.env = {{"HOME", "hh"}}},
     .input = {.keys = "T2764\nL~/" + std::string(61, 'n') + "\n?\nL~/" + std::string(62, 'n') +
                       "\n?\n"
                       "L\"\\x41" +
                       std::string(63, 'a') + "\"\n?\nL\"\\x41" + std::string(64, 'a') + "\"\n?\nQN\n"},
     .expect = {.screen = banner_then(
                    k2764 + "P1U0>L~/" + std::string(61, 'n') +
                    "\nBinary-File Load of 1 bytes from offset 0 to offset 0\n" + completed("1") +
                    listed("hh/" + std::string(35, 'n') + "\n" + std::string(41, ' ') + std::string(26, 'n')) +
                    "P1U0>L~/" + std::string(62, 'n') + "\nBinary-File Load of 1 bytes from offset 0 to offset 0\n" +
                    completed("1") + kNotKept + listed("(none)") + "P1U0>L\"\\x41" + std::string(63, 'a') +
                    "\"\nBinary-File Load of 1 bytes from offset 0 to offset 0\n" + completed("1") +
                    listed("A" + std::string(37, 'a') + "\n" + std::string(41, ' ') + std::string(26, 'a')) +
                    "P1U0>L\"\\x41" + std::string(64, 'a') +
                    "\"\nBinary-File Load of 1 bytes from offset 0 to offset 0\n" + completed("1") + kNotKept +
                    listed("(none)") + "P1U0>QN\n")}},
    // Kept in ZARVO.CFG as opened, and repeated from there in the next run.
    {.name = "NameWithBlankIsSaved",
     .setup = {.files = {{"h/my fw.bin", counting(16)}}},
     .program = {.env = {{"HOME", "h"}}},
     .input = {.keys = "T2764\nL\"~/my fw.bin\",,8\nQY\n"},
     .expect = {.screen = banner_then(k2764 +
                                      "P1U0>L\"~/my fw.bin\",,8\n"
                                      "Binary-File Load of 8 bytes from offset 0 to offset 0\n" +
                                      completed("8") + "P1U0>QY\n"),
                .after =
                    [](const std::string& dir) {
                        // HOME is the relative name h, so ~/my fw.bin opens h/my fw.bin inside the
                        // run's directory, and that opened form is what the file must hold,
                        // without the quotes. SavedNameWithBlankRepeats starts from the same
                        // contents, which ties the two runs together: change one and the other has
                        // to follow.
                        EXPECT_EQ(
                            read_file(dir + "/ZARVO.CFG"),
                            cfg_file(1, 0,
                                     {{.port = 1, .unit = 0, .size = 8192, .load_length = 8, .file = "h/my fw.bin"}}));
                    }}},
    {.name = "SavedNameWithBlankRepeats",
     .setup = {.files = {{"h/my fw.bin", counting(16)},
                         {"ZARVO.CFG",
                          cfg_file(1, 0,
                                   {{.port = 1, .unit = 0, .size = 8192, .load_length = 8, .file = "h/my fw.bin"}})}}},
     .input = {.keys = "?\nL\nQN\n"},
     .expect = {.screen = banner_then("Checking P1U0 as 2764\n" + listed("\"h/my fw.bin\",,8") +
                                      "P1U0>L\nUsing: \"h/my fw.bin\",0,8,0,0\n"
                                      "Binary-File Load of 8 bytes from offset 0 to offset 0\n" +
                                      completed("8") + "P1U0>QN\n")}},
};
// The limit cases above turn on the difference between typed and opened length. ~/ with 61 letters
// is 63 characters typed but 64 as hh/ and is kept; with 62 it is 65 and is not. The escape \x41
// is four characters typed and one, A, when opened, so with 63 letters behind it the name is again
// exactly 64.
ZV_TRANSCRIPT_SUITE(LoadNames, kNameCases);

// Text files as editors save them: a UTF-8 byte order mark, blank lines or
// indenting in front of the first record. Each file is loaded into a blank
// 2708 and its first 30h bytes written back. What passes over neither
// loads as a binary image, byte for byte from the file's first.
struct LeadingText {
    // Becomes the test's name, so it must be unique in the table and made of letters and digits.
    const char* name;
    // A std::string rather than a C string, because a row may hold zero bytes; such a row has to
    // give its length, as MarkThenBinary does.
    std::string bytes;
    std::string kind;    // "Binary": the unit holds the file's bytes
    // Left empty in binary rows, where the expected contents are taken from bytes instead.
    std::string loaded;  // a record file's bytes in the unit
    std::string special = "";
};

// The three bytes EF BB BF are the UTF-8 encoding of the byte order mark. This and the two files
// below must be defined before the tables that join them.
const std::string kBom = "\xEF\xBB\xBF";
// Four bytes at address 0 and an end record. The checksum is the two's complement of the sum: 04 +
// 01 + 02 + 03 + 04 = 0E gives F2.
const std::string kHexFile = ":0400000001020304F2\r\n:00000001FF\r\n";
// The count 07 covers two address bytes, four data bytes and the checksum. S-records use the ones'
// complement: 07 + A1 + A2 + A3 + A4 = 291, low byte 91, gives 6E. There is no S0 header, so no
// Sign On line is expected unless a row adds one.
const std::string kSFile = "S1070000A1A2A3A46E\r\nS9030000FC\r\n";

std::vector<Case> leading_text_cases() {
    // The binary rows mark where the leniency ends. A mark counts only as the file's first three
    // bytes, so a blank before it or a missing third byte makes the file an image. Blanks, tabs
    // and line ends are passed over, but 0B is not. In WhiteSpaceThenNoRecord the G keeps the line
    // from being a record, and the skipped line end has to be back in the loaded bytes.
    const LeadingText rows[] = {
        {"MarkThenIntelHex", kBom + kHexFile, "Hex", "\x01\x02\x03\x04"},
        {"MarkThenSRecords", kBom + "S00600004844521B\r\n" + kSFile, "S", "\xA1\xA2\xA3\xA4",
         "Sign On: \"HDR\"\nProgram Entry: 000000\n"},
        {"BlankLinesThenIntelHex", "\r\n\r\n\n" + kHexFile, "Hex", "\x01\x02\x03\x04"},
        {"BlanksAndTabsThenSRecords", " \t\t " + kSFile, "S", "\xA1\xA2\xA3\xA4", "Program Entry: 000000\n"},
        {"MarkThenBlankLineThenIntelHex", kBom + "\r\n\t" + kHexFile, "Hex", "\x01\x02\x03\x04"},
        {"MarkOnly", kBom, "Binary", ""},
        {"WhiteSpaceOnly", "\r\n \t\r\n", "Binary", ""},
        {"MarkThenBinary", kBom + std::string("\x00\x01\x02", 3), "Binary", ""},
        {"WhiteSpaceThenNoRecord", "\r\n:0400000001020304G3\r\n", "Binary", ""},
        {"MarkNotAtTheStart", " " + kBom + kHexFile, "Binary", ""},
        {"MarkCutShort", "\xEF\xBB" + kHexFile, "Binary", ""},
        {"OtherSeparatorThenIntelHex", "\x0B" + kHexFile, "Binary", ""},
    };
    std::vector<Case> cases;
    for (const LeadingText& row : rows) {
        const bool binary = row.kind == "Binary";
        // Room for seven hex digits and the terminating zero, far more than these short files
        // need.
        char length[8];
        std::snprintf(length, sizeof length, "%zX", row.bytes.size());
        std::string unit = binary ? row.bytes : row.loaded;
        // Both record files carry four data bytes, whatever text stands in front of them. A row
        // with a different record file would need its own count here.
        const std::string loaded_count = binary ? length : "4";
        // An unwritten byte of the 2708 reads back as FF, so the expectation is filled up with FF
        // to the 30h bytes that W writes. A longer file would be cut to the same length, so the
        // comparison would still hold.
        unit.resize(0x30, '\xFF');
        // The check captures unit by value, since it runs after this function has returned and the
        // loop's variables are gone.
        cases.push_back(
            Case{.name = row.name,
                 .setup = {.files = {{"f", row.bytes}}},
                 .input = {.keys = "T2708\nLf\nWo.bin,0,30\nQN\n"},
                 .expect = {.screen = banner_then("P1U0>T2708\nChecking P1U0 as 2708\nP1U0>Lf\n" + row.kind +
                                                  "-File Load of " + (binary ? length : "all") +
                                                  " bytes from offset 0 to offset 0\n" + row.special +
                                                  completed(loaded_count.c_str()) +
                                                  "P1U0>Wo.bin,0,30\nWriting 30 bytes to file\nP1U0>QN\n"),
                            .after = [unit](const std::string& dir) { EXPECT_EQ(read_file(dir + "/o.bin"), unit); }}});
    }
    return cases;
}

ZV_TRANSCRIPT_SUITE(LoadLeadingText, leading_text_cases());

// A file whose first line is a colon and hex digits, or an S, a digit and
// hex digits, and nothing else, is a record file even when that record is
// damaged: the reader's reason is reported, the load fails and the unit
// keeps what it held. A first line with any other byte in it still falls
// back to a binary image, as does a line too short to be a record's start.
// Each file is loaded into a blank 2708 with ZVSTATUS set, and the unit's
// first 30h bytes written back.
struct FirstRecord {
    // Becomes the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::string bytes;
    std::string failure;  // the reader's reason; empty: loaded as a binary image
    // Used only for rows that fail, where the load line names the record format; a binary row
    // prints Binary whatever this says. Damaged S-records have to set it to "S".
    const char* kind = "Hex";
};

std::vector<Case> first_record_cases() {
    // The wrong checksums are the right ones plus one: F3 for F2, 6F for 6E, 95 for 94. The
    // shortest lines taken as records are a colon with two digits, :04, and S with three, S107;
    // one digit less gives an image. Hex digits may be in lower case, the S may not.
    // ImageOfHexDigitsFirst reads as count 01, address 2345, type 67, data 89: their sum 159 calls
    // for A7, and AB follows. Rows with a zero byte give their length, or the literal would end
    // there.
    const FirstRecord rows[] = {
        {"BadChecksum", ":0400000001020304F3\r\n:00000001FF\r\n", "CHECKSUM MISMATCH"},
        {"BadChecksumWithoutLineEnd", ":0400000001020304F3", "CHECKSUM MISMATCH"},
        {"BadChecksumInLowerCase", ":04000000abcdef0195\r\n:00000001ff\r\n", "CHECKSUM MISMATCH"},
        {"MarkAndWhiteSpaceThenBadChecksum", kBom + "\r\n\t:0400000001020304F3\r\n", "CHECKSUM MISMATCH"},
        {"WhiteSpaceThenBadChecksum", "\r\n:0400000001020304F3\r\n", "CHECKSUM MISMATCH"},
        {"CutAfter9", ":04000000", "INVALID HEX DIGIT ON DATA BYTE 00"},
        {"CutAfter9WithLineEnd", ":04000000\r\n", "INVALID HEX DIGIT ON DATA BYTE 00"},
        {"CutAfter10", ":040000000", "INVALID HEX DIGIT ON DATA BYTE 00"},
        {"CutAfter10WithLineEnd", ":040000000\n", "INVALID HEX DIGIT ON DATA BYTE 00"},
        {"EndRecordCutAfter10", ":00000001F\r\n", "BAD HEX DIGIT ON CHECKSUM BYTE"},
        {"CutAfter3", ":04", "BAD HEX DIGIT ON HIGH ADDRESS BYTE"},
        // A binary image that starts so is taken for a damaged record.
        {"ImageOfHexDigitsFirst", ":0123456789ABCDEF\n" + std::string("\x00\x01\xFE\xFF", 4), "CHECKSUM MISMATCH"},
        {"SBadChecksum", "S1070000A1A2A3A46F\r\nS9030000FC\r\n", "CHECKSUM MISMATCH", "S"},
        {"SBadChecksumInLowerCase", "S1070000a1a2a3a46f\r\n", "CHECKSUM MISMATCH", "S"},
        {"SCutAfter4", "S107\r\n", "BAD HEX DIGIT ON ADDRESS BYTES", "S"},
        {"SCountTooSmall", "S100\n", "BAD LENGTH VALUE", "S"},
        // Binary images.
        {"ColonAlone", ":", ""},
        {"ColonAloneWithLineEnd", ":\r\n", ""},
        {"CutAfter2", ":0\r\n", ""},
        {"ColonThenNonHexByte", std::string(":\x00\x01\x02\xFF", 5), ""},
        {"LetterPastF", ":0400000001020304G3\r\n", ""},
        {"BlankInTheLine", ": 0400000001020304F3\r\n", ""},
        {"TabInTheLine", ":04000000\t01020304F3\r\n", ""},
        {"ControlByteInTheLine",
         ":04000000\x7F"
         "01020304F3\r\n",
         ""},
        {"SCutAfter3", "S10\r\n", ""},
        {"SThenALetter", "SA030000FD\r\n", ""},
        {"LowerCaseS", "s1070000A1A2A3A46F\r\n", ""},
    };
    std::vector<Case> cases;
    for (const FirstRecord& row : rows) {
        // An empty reason is what marks a row as an image, so a new damaged record must state its
        // failure text or the test will expect a successful load.
        const bool binary = row.failure.empty();
        char length[8];
        std::snprintf(length, sizeof length, "%zX", row.bytes.size());
        // A damaged first record must leave the unit untouched, so the expectation starts empty
        // and the resize below makes it 30h bytes of FF.
        std::string unit = binary ? row.bytes : "";
        unit.resize(0x30, '\xFF');
        // Line #1 fits the damaged rows because text passed over in front is not counted: in
        // MarkAndWhiteSpaceThenBadChecksum the record stands on the second line of the file and is
        // still reported as the first.
        const std::string outcome = binary ? "Binary-File Load of " + std::string(length) +
                                                 " bytes from offset 0 to offset 0\n" + completed(length)
                                           : std::string(row.kind) +
                                                 "-File Load of all bytes from offset 0 to offset 0\n" +
                                                 "LOAD FAILURE: " + row.failure + " (Line #1)\a\n";
        // With ZVSTATUS set, the failed load must show as exit status 1 even though the session
        // carries on, writes o.bin and leaves through QN. The image rows run with the same setting
        // and must end with 0, so the status can't come from the variable alone.
        cases.push_back(
            Case{.name = row.name,
                 .setup = {.files = {{"f", row.bytes}}},
                 .program = {.env = {{"ZVSTATUS", "1"}}},
                 .input = {.keys = "T2708\nLf\nWo.bin,0,30\nQN\n"},
                 .expect = {.screen = banner_then("P1U0>T2708\nChecking P1U0 as 2708\nP1U0>Lf\n" + outcome +
                                                  "P1U0>Wo.bin,0,30\nWriting 30 bytes to file\nP1U0>QN\n"),
                            .exit_status = binary ? 0 : 1,
                            .after = [unit](const std::string& dir) { EXPECT_EQ(read_file(dir + "/o.bin"), unit); }}});
    }
    return cases;
}

ZV_TRANSCRIPT_SUITE(LoadFirstRecord, first_record_cases());

// srec_cat itself, as the README tells a user to run it: S-records of each
// address length load whole with its two options, and each option left out
// shows the failure it prevents.
constexpr const char* kSrecCatOptions = "-disable=data-count -execution-start-address=0";

// Builds one session around a file that srec_cat makes on the spot. The options go to the command
// line, and outcome is the screen text from behind the Sign On line up to the next prompt, either
// a completed load or a failure.
Case srec_cat_case(const std::string& name, const std::string& options, const std::string& outcome) {
    // File names are relative because the command runs inside the case's own directory, where the
    // setup places image.bin and L then looks for out.srec.
    const std::string command = "srec_cat image.bin -binary -o out.srec -motorola " + options;
    return Case{.name = name,
                .setup = {.files = {{"image.bin", fixture("image.bin")}},
                          .before =
                              [command](const std::string& dir) {
                                  // Runs before the session, so out.srec exists when L is typed.
                                  // The directory is in quotes to allow blanks in its path. The
                                  // assertion leaves only this lambda; the command is printed with
                                  // the failure to show what went wrong.
                                  ASSERT_EQ(std::system(("cd '" + dir + "' && " + command).c_str()), 0) << command;
                              }},
                .input = {.keys = "T27128\nLout.srec\nWout.bin,0,2F31\nQN\n"},
                .expect = {.screen = banner_then(k27128 +
                                                 "P1U0>Lout.srec\nS-File Load of all bytes from offset 0 to offset 0\n"
                                                 "Sign On: \"http://srecord.sourceforge.net/\"\n" +
                                                 outcome +
                                                 "P1U0>Wout.bin,0,2F31\nWriting 2F31 bytes to file\nP1U0>QN\n"),
                           .after = [outcome](const std::string& dir) {
                               // After a failed load W still writes 2F31 bytes, as the expected
                               // screen shows, but they are not the whole image, so the contents
                               // are compared only when the outcome holds the completion line.
                               if (outcome.find("Completed") != std::string::npos) {
                                   EXPECT_EQ(read_file(dir + "/out.bin"), fixture("image.bin"));
                               }
                           }}};
}

// A plain test rather than a table suite, because it depends on a program that may not be
// installed: the probe comes first, and no case is built or run without it.
TEST(LoadSrecCat, TheTwoOptionsMakeItsSRecordsLoad) {
    // The shell's command -v ends with a nonzero status when it can't find the name. The skip
    // returns from the test at once and shows up as skipped, not as passed.
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "srec_cat is not installed (Debian package srecord): its S-records are not tried";
    const std::string options = kSrecCatOptions;
    // The entry line comes from the start address the second option sets. It has six digits even
    // for the S37 file, whose end record holds a four-byte address.
    const std::string loaded = "Program Entry: 000000\n" + completed("2F31");
    const Case cases[] = {
        srec_cat_case("S19", "-address-length=2 " + options, loaded),
        srec_cat_case("S28", "-address-length=3 " + options, loaded),
        srec_cat_case("S37", "-address-length=4 " + options, loaded),
        srec_cat_case("Defaults", "", "LOAD FAILURE: INVALID S RECORD TYPE: 05 (Line #380)\a\n"),
        srec_cat_case("NoStartAddress", "-disable=data-count",
                      "LOAD FAILURE: UNEXPECTED EOF ON S FILE (Line #380)\a\n"),
    };
    for (const Case& c : cases) {
        // The five cases share one test, so the trace is what names the case in a failure message.
        // It lasts until the end of the loop body and has to be set before run_case.
        SCOPED_TRACE(c.name);
        run_case(c);
    }
}

}  // namespace
}  // namespace zv::transcript
