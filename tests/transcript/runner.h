// Runs the program in scripted mode on a case and compares what it wrote.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/crlf.h"

namespace zv::transcript {

// A row of a transcript table: what the case's directory holds, how the
// program is started, the keys it reads and what must come of them.
struct Case {
    std::string name = {};
    // The case's directory before the run.
    struct Setup {
        std::vector<std::pair<std::string, std::string>> files = {};  // made first
        // Run in the directory after the files are made: what a file's bytes
        // cannot say (modes, links, nodes, a FIFO and its writer, a file with
        // holes).
        std::function<void(const std::string& dir)> before = nullptr;
    } setup = {};
    // How the program is started.
    struct Program {
        std::vector<std::string> args = {};
        std::vector<std::pair<std::string, std::string>> env = {};
        // The program's argv[0]. With a "/" it is a path in the case's
        // directory where a symbolic link to the built program is made and
        // run; without one the program runs as a shell runs what it found
        // along PATH. Empty: the built program's own path. The links lead
        // to a copy of the program in a directory without a help file.
        std::string argv0 = {};
        // Paths in the case's directory where symbolic links to the built
        // program are made, such as a directory on PATH for a bare argv0.
        std::vector<std::string> links = {};
        // A path in the case's directory where the program is copied: the
        // links lead there, and a bare argv0 runs it.
        std::string copied_to = {};
        // The clean environment has ZVIO=sim unless `env` names ZVIO; this
        // runs without it, as for a user who never set it.
        bool zvio_unset = false;
        // A limit on the size of the files the program writes (0: none), to
        // make a write fail part way as on a full disk.
        long file_size_limit = 0;
        // Non-zero: the program runs as this user and group id, with no
        // other groups, and the case's directory is theirs (the test must be
        // root).
        unsigned run_as = 0;
    } program = {};
    // Standard input.
    struct Input {
        std::string keys = {};  // bytes on standard input
        // 0: the keys come from a file. n: through a pipe, n bytes a write,
        // so that the program reads them in pieces, `pipe_pause_us` apart.
        std::size_t pipe_piece = 0;
        unsigned pipe_pause_us = 300;
    } input = {};
    // What must come of the run.
    struct Expect {
        // Bytes expected on standard output. A "\n" stands for the CR LF the
        // program writes; a bare CR is written "\r" (and "\r\n" is CR LF too).
        std::string screen = {};
        // The screen is compared as written, without turning "\n" into CR LF
        // (for text written before the console is set up).
        bool plain_lines = false;
        // The memory figures of the diagnostic listing belong to the
        // machine: with this set they are compared as "####".
        bool mask_memory_figures = false;
        int exit_status = 0;
        // Bytes expected on standard error, as written but for the case's
        // directory, which stands as "<dir>"; not compared when unset (then
        // shown with the test's output).
        std::optional<std::string> errors = std::nullopt;
        // Checks on the directory after the run.
        std::function<void(const std::string& dir)> after = nullptr;
    } expect = {};
};

inline std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

using test_support::crlf;
// Runs the case and checks its screen and files with gtest assertions.
void run_case(const Case& c);
// Bytes of a file, or "<missing>".
std::string read_file(const std::string& path);

// The banner every run starts with.
extern const char* const kBanner;

inline std::string banner_then(const std::string& rest) { return kBanner + rest; }

// The name gtest shows for a case.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

}  // namespace zv::transcript

// A suite that runs every case of a table as a transcript.
#define ZV_TRANSCRIPT_SUITE(Suite, table)                                     \
    class Suite : public ::testing::TestWithParam<::zv::transcript::Case> {}; \
    TEST_P(Suite, Transcript) { ::zv::transcript::run_case(GetParam()); }     \
    INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::ValuesIn(table), ::zv::transcript::CaseName())
