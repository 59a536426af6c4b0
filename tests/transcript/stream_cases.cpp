// Files that are not regular files, as L, @, W and H meet them: FIFOs with
// and without a writer or a reader, devices, the files of /proc, and a file
// whose rest is gigabytes of holes. No open waits, every wait gives way to
// Ctrl-C, and a stream loads as a file of its length would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "transcript/runner.h"

namespace zv::transcript {
namespace {

std::string error(const std::string& word, const std::string& message) {
    return "COMMAND ERROR NEAR \"" + word + "\"\n" + message + "\a\n";
}

const std::string k2708 = "P1U0>T2708\nChecking P1U0 as 2708\n";
const std::string k27512 = "P1U0>T27512\nChecking P1U0 as 27512\n";
const std::string kIhex = ":0400000001020304F2\r\n:00000001FF\r\n";
const std::string kSrec = "S1070000A1A2A3A46E\r\nS9030000FC\r\n";
const std::string kBom = "\xEF\xBB\xBF";

std::string completed(const char* bytes) {
    return std::string("Load Completed with no errors (") + bytes + " Bytes Loaded)\n";
}

// n bytes counting up from `first`.
std::string counting(unsigned n, unsigned first = 0) {
    std::string s;
    for (unsigned i = 0; i < n; ++i) s += static_cast<char>(first + i);
    return s;
}

// Runs `work` in a process of its own that outlives the hook (so the run is
// not left waiting for it) and ends within 10 s whatever happens.
template <typename Work>
void in_background(Work work) {
    pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            alarm(10);
            work();
            _exit(0);
        }
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}

// A FIFO whose writer comes once the program opens it, writes `bytes` in
// pieces of `piece`, `pause_us` apart, and goes.
void fed_fifo(const std::string& path, const std::string& bytes, std::size_t piece = 1000, useconds_t pause_us = 200) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    in_background([&] {
        signal(SIGPIPE, SIG_IGN);  // the program stops reading a stream too big for the unit
        int fd = open(path.c_str(), O_WRONLY);
        for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += piece) {
            if (write(fd, bytes.data() + at, std::min<std::size_t>(piece, bytes.size() - at)) < 0) break;
            usleep(pause_us);
        }
        _exit(0);
    });
}

// A FIFO held open for reading and writing, with `bytes` in it and room for
// `room` bytes, that never ends and is never read: the program's reads wait
// after `bytes`, its writes once the room is full. Let go when the case's
// directory goes.
void held_fifo(const std::string& path, const std::string& bytes, int room = 0) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    in_background([&] {
        int fd = open(path.c_str(), O_RDWR);
        if (room > 0) fcntl(fd, F_SETPIPE_SZ, room);
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(1);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        while (access(path.c_str(), F_OK) == 0) usleep(50000);
        _exit(0);
    });
    close(ready[1]);
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1) << "the FIFO's holder did not start";
    close(ready[0]);
}

void make_fifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }

// The kernel lets only root open a read-only /proc file for writing; the
// write then fails as no disk would.
std::string write_to_proc_version() {
    if (geteuid() == 0) return "Writing 10 bytes to file\nERROR WRITING OUTPUT FILE (Input/output error)\a\n";
    return error("/proc/version", "ERROR CREATING OUTPUT FILE (Permission denied)");
}

// A load of a stream and the same load of a regular file with the same
// bytes, side by side on two units: the same lines, the same bytes placed.
struct Twin {
    std::string bytes;
    std::string arguments;
    std::string screen;        // what the load shows, "@" for the file's name
    std::size_t piece = 1000;  // the FIFO's writer writes this much at a time
};

const Twin kTwins[] = {
    {counting(0x400), "", "Binary-File Load of 400 bytes from offset 0 to offset 0\n" + completed("400")},
    {counting(0x401), "", "LOAD FILE IS TOO BIG\a\n"},
    {counting(0x800, 1), ",,,,2",
     "Binary-File Load of 400 bytes from every 2nd byte at offset 0 to offset 0\n" + completed("400")},
    {counting(0x801, 2), ",,,,2", "LOAD FILE IS TOO BIG\a\n"},
    {counting(0x10, 3), ",8,8", "Binary-File Load of 8 bytes from offset 8 to offset 0\n" + completed("8")},
    {counting(0x10), ",9,8", error("8", "INVALID LENGTH ARGUMENT")},
    {counting(0x10), ",F,,3FF", "Binary-File Load of 1 bytes from offset F to offset 3FF\n" + completed("1")},
    {counting(0x10), ",E,,3FF", "LOAD FILE IS TOO BIG\a\n"},
    {counting(0x10), ",10", error("10", "INVALID START ARGUMENT")},
    {"", "", error("@", "LOAD FILE IS EMPTY")},
    {kIhex, ",,,10", "Hex-File Load of all bytes from offset 0 to offset 10\n" + completed("4")},
    {kIhex + "more", ",,,20",
     "Hex-File Load of all bytes from offset 0 to offset 20\n" + completed("4") +
         "WARNING: MORE DATA EXISTS IN Hex FILE FOLLOWING EOF  RECORD (Line #2) IGNORED\n"},
    {kSrec, ",,,30", "S-File Load of all bytes from offset 0 to offset 30\nProgram Entry: 000000\n" + completed("4")},
    // Records after a byte order mark start past it, within the first
    // piece; a first record that ends the piece leaves it where it was; a
    // damaged first record fails as in a file; what is no record file is
    // still loaded from its first byte.
    {kBom + kIhex, ",,,40", "Hex-File Load of all bytes from offset 0 to offset 40\n" + completed("4")},
    {kBom + kSrec, ",,,50",
     "S-File Load of all bytes from offset 0 to offset 50\nProgram Entry: 000000\n" + completed("4"), 1},
    {"\r\n:00000001FF", ",,,60", "Hex-File Load of all bytes from offset 0 to offset 60\n" + completed("0")},
    {kBom + std::string("\x00\x01\x02", 3), ",,,70",
     "Binary-File Load of 6 bytes from offset 0 to offset 70\n" + completed("6")},
    {"\r\n:0400000001020304F3\r\n", ",,,80",
     "Hex-File Load of all bytes from offset 0 to offset 80\nLOAD FAILURE: CHECKSUM MISMATCH (Line #1)\a\n"},
    {"\r\n:0400000001020304G3\r\n", ",,,90",
     "Binary-File Load of 17 bytes from offset 0 to offset 90\n" + completed("17")},
    // Longer than the load buffer, every 24th byte.
    {counting(0x4801, 5), ",1,,,#24",
     "Binary-File Load of 300 bytes from every 24th byte at offset 1 to offset 0\n" + completed("300")},
};

std::string named(std::string text, const std::string& name) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
    return text;
}

Case twins_case() {
    Case c{.name = "StreamsLoadAsFilesOfTheirLength"};
    c.input.keys = "T2708 U1 T2708\n";
    c.expect.screen = banner_then("P1U0>T2708 U1 T2708\nChecking P1U0 as 2708\nChecking P1U1 as 2708\n");
    std::vector<std::pair<std::string, const Twin*>> fifos;
    for (std::size_t i = 0; i < std::size(kTwins); ++i) {
        const Twin& t = kTwins[i];
        const std::string n = std::to_string(i);
        c.setup.files.push_back({"f" + n, t.bytes});
        fifos.push_back({"p" + n, &t});
        c.input.keys += "U0 Lf" + n + t.arguments + "\nU1 Lp" + n + t.arguments + "\n";
        c.expect.screen += "P1U1>U0 Lf" + n + t.arguments + "\n" + named(t.screen, "f" + n) + "P1U0>U1 Lp" + n +
                           t.arguments + "\n" + named(t.screen, "p" + n);
    }
    c.input.keys += "U0 Wa.bin,0,400\nU1 Wb.bin,0,400\nQN\n";
    c.expect.screen +=
        "P1U1>U0 Wa.bin,0,400\nWriting 400 bytes to file\nP1U0>U1 Wb.bin,0,400\nWriting 400 bytes to file\n"
        "P1U1>QN\n";
    c.setup.before = [fifos](const std::string& dir) {
        for (const auto& [name, twin] : fifos) fed_fifo(dir + "/" + name, twin->bytes, twin->piece);
    };
    c.expect.after = [](const std::string& dir) {
        EXPECT_EQ(read_file(dir + "/a.bin").size(), 0x400u);
        EXPECT_EQ(read_file(dir + "/b.bin"), read_file(dir + "/a.bin"));
    };
    return c;
}

// Ctrl-C typed right after an L of a record file whose end record is read
// at once. After a small file it is left for the next line, which ignores
// it; after a long rest (30 GB of holes) or in the wait of a FIFO that its
// writer keeps open, it ends the look for more quietly. Either way the load
// completes, succeeds (the exit status under ZVSTATUS) and is kept as the
// unit's load defaults.
std::vector<Case> ctrl_c_at_the_end_record() {
    enum class Rest { kNone, kHoles, kHeldOpen };
    const struct {
        const char* kind;
        std::string records;
        std::string shown;  // the lines between the description and the completion
    } formats[] = {{"Hex", kIhex, ""}, {"S", kSrec, "Program Entry: 000000\n"}};
    const struct {
        const char* name;
        Rest rest;
    } rests[] = {{"SmallFile", Rest::kNone}, {"LongTail", Rest::kHoles}, {"FifoHeldOpen", Rest::kHeldOpen}};
    std::vector<Case> out;
    for (const auto& f : formats) {
        for (const auto& r : rests) {
            Case c{.name = std::string("CtrlCAtTheEndRecordOf") + f.kind + r.name};
            c.input.keys = "T2764\nLf\n\x03?\nQN\n";
            c.expect.screen = banner_then("P1U0>T2764\nChecking P1U0 as 2764\nP1U0>Lf\n" + std::string(f.kind) +
                                          "-File Load of all bytes from offset 0 to offset 0\n" + f.shown +
                                          completed("4") +
                                          "P1U0>?\n\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
                                          "No.  No.  Type  Inactive Address Feature Defaults\n\n"
                                          "1    0    2764  LOW      0000    (none)  f\nP1U0>QN\n");
            c.program.env = {{"ZVSTATUS", "1"}};
            const std::string records = f.records;
            switch (r.rest) {
                case Rest::kNone: c.setup.files = {{"f", records}}; break;
                case Rest::kHoles:
                    c.setup.files = {{"f", records}};
                    c.setup.before = [](const std::string& dir) {
                        ASSERT_EQ(truncate((dir + "/f").c_str(), 30LL << 30), 0);
                    };
                    break;
                case Rest::kHeldOpen:
                    c.setup.before = [records](const std::string& dir) { held_fifo(dir + "/f", records); };
                    break;
            }
            out.push_back(c);
        }
    }
    return out;
}

std::vector<Case> listed_cases() {
    return {
        twins_case(),
        // Devices and the files of /proc say nothing of their size: what
        // they hold shows by reading them, an I/O error as itself.
        {.name = "DevicesAndProcFiles",
         .input = {.keys =
                       "T2708\nL/dev/zero\nL/dev/zero,,400\nL/dev/zero,,,3FF\nL/proc/self/status,,40\nL/proc/self/mem\n"
                       "W/proc/version,0,10,Y\nQN\n"},
         .expect = {.screen = banner_then(
                        k2708 + "P1U0>L/dev/zero\nLOAD FILE IS TOO BIG\a\n" +
                        "P1U0>L/dev/zero,,400\nBinary-File Load of 400 bytes from offset 0 to offset 0\n" +
                        completed("400") + "P1U0>L/dev/zero,,,3FF\nLOAD FILE IS TOO BIG\a\n" +
                        "P1U0>L/proc/self/status,,40\nBinary-File Load of 40 bytes from offset 0 to offset 0\n" +
                        completed("40") + "P1U0>L/proc/self/mem\nERROR READING LOAD FILE (Input/output error)\a\n" +
                        "P1U0>W/proc/version,0,10,Y\n" + write_to_proc_version() + "P1U0>QN\n")}},
        // A FIFO without a writer opens at once; the wait for its bytes, or
        // for the rest of them, ends at Ctrl-C. What came is kept.
        {.name = "LoadWaitsGiveWayToCtrlC",
         .setup =
             {
                 .before =
                     [](const std::string& dir) {
                         make_fifo(dir + "/none");
                         // Six records, four to a load buffer, and no end.
                         std::string records;
                         for (unsigned i = 0; i < 6; ++i) {
                             char record[64];
                             std::snprintf(record, sizeof record, ":10%04X00%032X%02X\r\n", i * 16, 0,
                                           (0x100 - ((0x10 + i * 16) & 0xFF)) & 0xFF);
                             records += record + std::string(2000, ' ');
                         }
                         held_fifo(dir + "/held", records);
                     },
             },
         .input = {.keys = "T27512\nLnone\n\x03Lheld\n\x03QN\n"},
         .expect = {.screen = banner_then(
                        k27512 + "P1U0>Lnone\n[CANCELLED]\nP1U0>Lheld\n"
                                 "Hex-File Load of all bytes from offset 0 to offset 0\n[CANCELLED]\n"
                                 "Load Incomplete 60 bytes loaded with #0 corrected RAM write error(s)\nP1U0>QN\n")}},
        // The check for data after the end record reads the whole rest:
        // here 30 GB of holes, which take minutes, ended by Ctrl-C. The load
        // is complete: the Ctrl-C only ends the look, quietly.
        {.name = "LongTailAfterTheEndRecordGivesWayToCtrlC",
         .setup = {.files = {{"s.hex", kIhex}},
                   .before =
                       [](const std::string& dir) { ASSERT_EQ(truncate((dir + "/s.hex").c_str(), 30LL << 30), 0); }},
         .input = {.keys = "T27512\nLs.hex\n\x03QN\n"},
         .expect = {.screen = banner_then(k27512 +
                                          "P1U0>Ls.hex\nHex-File Load of all bytes from offset 0 to offset 0\n" +
                                          completed("4") + "P1U0>QN\n")}},
        // A command file read from a FIFO runs as its lines come; one
        // without a writer opens at once, and Ctrl-C closes it.
        {.name = "CommandFilesFromFifos",
         .setup = {.before =
                       [](const std::string& dir) {
                           fed_fifo(dir + "/fed", "=1\r\n=3\r\n");
                           make_fifo(dir + "/none");
                       }},
         .input = {.keys = "@fed\n@none\n\x03=2\nQN\n"},
         .expect = {.screen = banner_then(
                        "P1U0>@fed\nfed>=1\n1 = 1  = #1\nfed>=3\n3 = 3  = #3\nP1U0>@none\n[CANCELLED]\n"
                        "P1U0>=2\n2 = 2  = #2\nP1U0>QN\n")}},
        // The same Ctrl-C while the read of a command file waits on a writer
        // that says nothing: the key comes through a pipe 0.3 s after the
        // line, so that it finds the read waiting. The cancel is its only
        // report, and fails the run.
        {.name = "CommandFileFromASilentWriterGivesWayToCtrlC",
         .setup = {.before = [](const std::string& dir) { held_fifo(dir + "/held", ""); }},
         .program = {.env = {{"ZVSTATUS", "1"}}},
         .input = {.keys = "@held\n\x03=2\nQN\n", .pipe_piece = 6, .pipe_pause_us = 300'000},
         .expect = {.screen = banner_then("P1U0>@held\n[CANCELLED]\nP1U0>=2\n2 = 2  = #2\nP1U0>QN\n"),
                    .exit_status = 1}},
        // W to a FIFO: without a reader the open fails at once; with a
        // reader that takes nothing the write waits until Ctrl-C.
        {.name = "WriteToFifos",
         .setup = {.before =
                       [](const std::string& dir) {
                           make_fifo(dir + "/none");
                           held_fifo(dir + "/held", "", 4096);
                       }},
         .input = {.keys = "T27512\nWnone,0,10,Y\nWheld,0,2000,Y\n\x03QN\n"},
         .expect = {.screen = banner_then(k27512 + "P1U0>Wnone,0,10,Y\n" +
                                          error("none", "ERROR CREATING OUTPUT FILE (No such device or address)") +
                                          "P1U0>Wheld,0,2000,Y\nWriting 2000 bytes to file\n[CANCELLED]\nP1U0>QN\n")}},
        // A FIFO help file is read as it comes, and opened again for the
        // next H, which waits for a writer until Ctrl-C.
        {.name = "HelpFromAFifo",
         .setup = {.before =
                       [](const std::string& dir) {
                           ASSERT_EQ(mkdir((dir + "/bin").c_str(), 0700), 0);
                           fed_fifo(dir + "/bin/ZARVO.HLP", "#elp\r\nfrom the FIFO\r\n");
                       }},
         .program = {.argv0 = "bin/zv"},
         .input = {.keys = "H\nH\n\x03QN\n"},
         .expect = {.screen = banner_then("P1U0>H\nfrom the FIFO\nP1U0>H\n[CANCELLED]\nP1U0>QN\n")}},
        // A topic that runs on through 30 GB of holes is shown until
        // Ctrl-C, and searched through until Ctrl-C for a topic after it.
        {.name = "HugeHelpFileGivesWayToCtrlC",
         .setup = {.files = {{"bin/ZARVO.HLP", "#elp\r\nhuge\r\n"}},
                   .before =
                       [](const std::string& dir) {
                           ASSERT_EQ(truncate((dir + "/bin/ZARVO.HLP").c_str(), 30LL << 30), 0);
                       }},
         .program = {.argv0 = "bin/zv"},
         .input = {.keys = "H\n\x03HX\n\x03QN\n"},
         .expect = {.screen = banner_then("P1U0>H\nhuge\n[CANCELLED]\nP1U0>HX\n[CANCELLED]\nP1U0>QN\n")}},
    };
}

// A script whose input has ended while L, @ or H waits on a FIFO: with no
// writer no one is left to start one, and the wait ends as at Ctrl-C; a
// writer that has opened it is waited for, its slow bytes (a piece every
// 100 ms, long after the keys have run out) read whole. Under ZVSTATUS
// the wait given up fails the run.
std::vector<Case> input_ended_during_fifo_waits() {
    struct Wait {
        const char* name;
        std::string keys;
        std::string fifo;
        std::string bytes;  // what the writer sends
        std::string fed;    // the screen after the command line with a writer
        std::string argv0;
    };
    const Wait waits[] = {
        {"Load", "T27512\nLf\n", "f", ":0400000001020304F2\r\n:0400040005060708DE\r\n:00000001FF\r\n",
         "Hex-File Load of all bytes from offset 0 to offset 0\n" + completed("8"), ""},
        {"CommandFile", "@f\n", "f", "=1\r\n=3\r\n", "f>=1\n1 = 1  = #1\nf>=3\n3 = 3  = #3\n", ""},
        {"Help", "H\n", "bin/ZARVO.HLP", "#elp\r\nfrom the FIFO\r\n", "from the FIFO\n", "bin/zv"},
    };
    std::vector<Case> all;
    for (const Wait& w : waits) {
        const std::string typed = w.keys.substr(w.keys.rfind('\n', w.keys.size() - 2) + 1);
        const std::string before_line = w.keys.rfind('T', 0) == 0 ? k27512 : "";
        const std::string line = "P1U0>" + typed;
        for (bool writer : {false, true}) {
            Case c{.name = std::string(w.name) + (writer ? "FromASlowWriter" : "WithoutAWriter") + "AfterInputEnded",
                   .program = {.argv0 = w.argv0},
                   .input = {.keys = w.keys},
                   .expect = {
                       .screen = banner_then(before_line + line + (writer ? w.fed : "[CANCELLED]\n") + "P1U0>\n")}};
            // The wait given up fails the run, as a Ctrl-C would.
            c.program.env = {{"ZVSTATUS", "1"}};
            c.expect.exit_status = writer ? 0 : 1;
            const std::string fifo = w.fifo, bytes = w.bytes;
            c.setup.before = [fifo, bytes, writer](const std::string& dir) {
                if (fifo.find('/') != std::string::npos) {
                    ASSERT_EQ(mkdir((dir + "/bin").c_str(), 0700), 0);
                }
                if (writer) {
                    fed_fifo(dir + "/" + fifo, bytes, 4, 100'000);
                } else {
                    make_fifo(dir + "/" + fifo);
                }
            };
            all.push_back(std::move(c));
        }
    }
    return all;
}

std::vector<Case> cases() {
    std::vector<Case> all = ctrl_c_at_the_end_record();
    for (Case& c : input_ended_during_fifo_waits()) all.push_back(std::move(c));
    for (Case& c : listed_cases()) all.push_back(std::move(c));
    return all;
}

ZV_TRANSCRIPT_SUITE(Streams, cases());

}  // namespace
}  // namespace zv::transcript
