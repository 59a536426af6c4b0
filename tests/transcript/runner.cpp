/*
 * Plays one row of a transcript table against the real program. A case gets its own temporary
 * directory, filled first with files, then by the row's hook, then with any copy and links of the
 * program, and only then is the program started there. Its screen, exit status and standard error
 * are compared with the row, and a last hook looks at the directory. Failed expectations let the
 * later checks go on, while a failed ASSERT leaves the case at once.
 */
#include "transcript/runner.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace zv::transcript {

// Constant-initialized, so it is set before dynamic initializers in other files can build tables
// with banner_then.
const char* const kBanner = "Zarvo Interactive Control Program, Version 2.9\nType h for Help\n\n";

namespace {

void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Shows control bytes so a failing comparison can be read.
std::string visible(const std::string& s) {
    std::string out;
    // Unsigned, or a byte such as 0xFF could be negative and be printed with %02X as more than two
    // digits.
    for (unsigned char c : s) {
        if (c == '\n') out += "\\n\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\a') out += "\\a";
        else if (c == '\b') out += "\\b";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}

// Replaces the numbers after CS:, DS:, SS: and FREE: on every memory line.
std::string mask_memory_figures(std::string screen) {
    // Each replacement lies after `line`, so that position stays valid though the text changes
    // length: "CS: 1A2F" becomes "CS: ####".
    for (std::size_t line = screen.find("\nCS: "); line != std::string::npos; line = screen.find("\nCS: ", line + 1)) {
        for (const char* label : {"CS: ", "DS: ", "SS: ", "FREE: "}) {
            std::size_t at = screen.find(label, line);
            if (at == std::string::npos) break;
            at += std::strlen(label);
            std::size_t end = screen.find_first_not_of("0123456789ABCDEF", at);
            // With digits up to the end of the screen `end` is npos, and replace cuts the count to
            // what is left.
            screen.replace(at, end - at, "####");
        }
    }
    return screen;
}

}  // namespace

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The marker lets a table expect absence with the same comparison as contents; an existing
    // empty file gives "".
    if (!in) return "<missing>";
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void run_case(const Case& c) {
    const test_support::TempDir temp("zv-transcript");
    const std::string& dir = temp.path();
    for (const auto& [name, bytes] : c.setup.files) write_file(dir + "/" + name, bytes);
    if (c.setup.before) c.setup.before(dir);
    if (c.program.run_as != 0) {
        // Only the directory itself changes owner, not the files already in it.
        ASSERT_EQ(chown(dir.c_str(), c.program.run_as, c.program.run_as), 0);
    }

    std::string program = ZV_BINARY;
    std::string linked = ZV_ALONE;
    if (!c.program.copied_to.empty()) {
        linked = dir + "/" + c.program.copied_to;
        std::filesystem::create_directories(std::filesystem::path(linked).parent_path());
        std::filesystem::copy_file(ZV_ALONE, linked);
    }
    // A bare argv0 changes only the name passed on; what runs is `linked`, the copy if one was
    // made.
    if (!c.program.argv0.empty()) program = linked;
    if (c.program.argv0.find('/') != std::string::npos) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + c.program.argv0).parent_path());
        // For argv0 "bin/zv" the link is made at dir/bin/zv, and the program is started by the
        // relative path. An existing file of that name makes this throw.
        std::filesystem::create_symlink(linked, dir + "/" + c.program.argv0);
        program = c.program.argv0;
    }
    for (const std::string& link : c.program.links) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + link).parent_path());
        std::filesystem::create_symlink(linked, dir + "/" + link);
    }

    const test_support::Launch launch{.program = program,
                                      .args = c.program.args,
                                      .argv0 = c.program.argv0,
                                      .dir = dir,
                                      // Simulated units as asked for, so that no notice of a guess is given.
                                      .simulated_units = !c.program.zvio_unset,
                                      .env = c.program.env,
                                      .file_size_limit = c.program.file_size_limit,
                                      .run_as = c.program.run_as};
    // A run that hangs is a failure, not a stuck test suite.
    const test_support::Outcome run = test_support::run(launch, {.bytes = c.input.keys,
                                                                 .piece = c.input.pipe_piece,
                                                                 .pause_us = c.input.pipe_pause_us});
    ASSERT_TRUE(run.ended) << "the program did not end";
    EXPECT_EQ(run.signal, 0) << "the program was ended by a signal";
    // A run ended by a signal has no exit status to compare, but its output is still checked.
    if (run.signal == 0) {
        EXPECT_EQ(run.exit_status, c.expect.exit_status);
    }

    std::string screen = run.out;
    // The expected text is converted, not the output, so a bare line feed from the program shows
    // up as a difference.
    std::string expected = c.expect.plain_lines ? c.expect.screen : crlf(c.expect.screen);
    if (c.expect.mask_memory_figures) screen = mask_memory_figures(screen);
    EXPECT_EQ(screen, expected) << "--- got:\n" << visible(screen) << "\n--- expected:\n" << visible(expected);
    std::string errors = run.err;
    // The case's directory, as the program may name it.
    for (const std::string& name : {std::filesystem::canonical(dir).string(), dir}) {
        // The canonical path goes first: if it were /private/tmp/x and `dir` /tmp/x, the other
        // order would leave "/private<dir>".
        for (std::size_t at = errors.find(name); at != std::string::npos; at = errors.find(name, at))
            errors.replace(at, name.size(), "<dir>");
    }
    // An empty string demands silence, while an unset value compares nothing.
    if (c.expect.errors) EXPECT_EQ(errors, *c.expect.errors) << "--- standard error:\n" << visible(errors);
    else if (!errors.empty()) std::fprintf(stderr, "%s", errors.c_str());
    // Must run before `temp` goes out of scope, as the hook reads the case's directory.
    if (c.expect.after) c.expect.after(dir);
}

}  // namespace zv::transcript
