#include "transcript/runner.h"
#include "support/child_env.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace zv::transcript {

const char* const kBanner = "Zarvo Interactive Control Program, Version 2.9\nType h for Help\n\n";

namespace {

void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Writes the keys into a pipe a piece at a time, with a pause between
// pieces so that they arrive apart; returns the reading end.
int keys_through_pipe(const std::string& keys, std::size_t piece, unsigned pause_us) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t writer = fork();
    if (writer < 0) return -1;
    if (writer == 0) {
        close(fds[0]);
        for (std::size_t at = 0; at < keys.size(); at += piece) {
            std::size_t n = std::min(piece, keys.size() - at);
            if (write(fds[1], keys.data() + at, n) != static_cast<ssize_t>(n)) _exit(1);
            usleep(pause_us);
        }
        _exit(0);
    }
    close(fds[1]);
    return fds[0];
}

// Shows control bytes so a failing comparison can be read.
std::string visible(const std::string& s) {
    std::string out;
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
    for (std::size_t line = screen.find("\nCS: "); line != std::string::npos; line = screen.find("\nCS: ", line + 1)) {
        for (const char* label : {"CS: ", "DS: ", "SS: ", "FREE: "}) {
            std::size_t at = screen.find(label, line);
            if (at == std::string::npos) break;
            at += std::strlen(label);
            std::size_t end = screen.find_first_not_of("0123456789ABCDEF", at);
            screen.replace(at, end - at, "####");
        }
    }
    return screen;
}

}  // namespace

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void run_case(const Case& c) {
    char templ[] = "/tmp/zv-transcript-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    std::string dir = templ;
    for (const auto& [name, bytes] : c.files) write_file(dir + "/" + name, bytes);
    if (c.before) c.before(dir);
    std::string keys_path = dir + "/.keys";
    std::string screen_path = dir + "/.screen";
    std::string errors_path = dir + "/.errors";
    write_file(keys_path, c.keys);
    if (c.run_as != 0) {
        ASSERT_EQ(chown(dir.c_str(), c.run_as, c.run_as), 0);
    }

    std::string program = ZV_BINARY;
    std::string linked = ZV_ALONE;
    if (!c.program_file.empty()) {
        linked = dir + "/" + c.program_file;
        std::filesystem::create_directories(std::filesystem::path(linked).parent_path());
        std::filesystem::copy_file(ZV_ALONE, linked);
    }
    if (!c.argv0.empty()) program = linked;
    if (c.argv0.find('/') != std::string::npos) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + c.argv0).parent_path());
        std::filesystem::create_symlink(linked, dir + "/" + c.argv0);
        program = c.argv0;
    }
    std::string argv0 = c.argv0.empty() ? program : c.argv0;
    for (const std::string& link : c.program_links) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + link).parent_path());
        std::filesystem::create_symlink(linked, dir + "/" + link);
    }

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        int in = c.pipe_piece > 0 ? keys_through_pipe(c.keys, c.pipe_piece, c.pipe_pause_us) : open(keys_path.c_str(), O_RDONLY);
        int out = open(screen_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        testing_support::clean_child_environment("/usr/bin:/bin");
        // Simulated units as asked for, so that no notice of a guess is given.
        if (!c.zvio_unset) setenv("ZVIO", "sim", 1);
        for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(argv0.c_str()));
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (c.file_size_limit > 0) {
            rlimit limit{static_cast<rlim_t>(c.file_size_limit), static_cast<rlim_t>(c.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (c.run_as != 0 && (setgroups(0, nullptr) != 0 || setgid(c.run_as) != 0 || setuid(c.run_as) != 0)) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }

    // A run that hangs is a failure, not a stuck test suite.
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool done = false;
    while (!done) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) done = true;
        else if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the program did not end";
        } else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(WIFEXITED(status)) << "the program was ended by a signal";
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    }

    std::string screen = read_file(screen_path);
    std::string expected = c.plain_lines ? c.screen : crlf(c.screen);
    if (c.mask_memory_figures) screen = mask_memory_figures(screen);
    EXPECT_EQ(screen, expected) << "--- got:\n" << visible(screen) << "\n--- expected:\n" << visible(expected);
    std::string errors = read_file(errors_path);
    // The case's directory, as the program may name it.
    for (const std::string& name : {std::filesystem::canonical(dir).string(), dir}) {
        for (std::size_t at = errors.find(name); at != std::string::npos; at = errors.find(name, at))
            errors.replace(at, name.size(), "<dir>");
    }
    if (c.errors)
        EXPECT_EQ(errors, *c.errors) << "--- standard error:\n" << visible(errors);
    else if (!errors.empty())
        std::fprintf(stderr, "%s", errors.c_str());
    if (c.after) c.after(dir);
    std::filesystem::remove_all(dir);
}

}  // namespace zv::transcript
