// A scripted run of zv whose keys are written over time, for what a
// transcript cannot show: a file changed while a command watches it. zv
// runs in a directory of its own with a pipe on standard input; its screen
// goes to a file, which zv writes out whenever it waits for a key, so the
// test can wait for a line before it types or changes the next thing.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_env.h"
#include "support/crlf.h"

namespace zv::testing_support {

class TimedRun {
public:
    TimedRun() {
        char dir_template[] = "/tmp/zv-build-XXXXXX";
        if (mkdtemp(dir_template) != nullptr) dir = dir_template;
    }
    ~TimedRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (keys_ >= 0) close(keys_);
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    TimedRun(const TimedRun&) = delete;
    TimedRun& operator=(const TimedRun&) = delete;

    // Writes the file in the run's directory in one go and closes it.
    void write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Starts zv on simulated units with these variables set, by default
    // without reading ZARVO.CFG.
    void start(const std::vector<std::pair<std::string, std::string>>& env = {}, bool read_settings = false) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            close(fds[1]);
            const std::string screen = dir + "/.screen";
            const int out = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (chdir(dir.c_str()) != 0 || out < 0) _exit(126);
            dup2(fds[0], 0);
            dup2(out, 1);
            const int errors = open((dir + "/.errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (errors >= 0 && errors != 2) {
                dup2(errors, 2);
                close(errors);
            }
            clean_child_environment("/usr/bin:/bin");
            setenv("ZVIO", "sim", 1);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            if (read_settings) execl(ZV_BINARY, ZV_BINARY, static_cast<char*>(nullptr));
            else execl(ZV_BINARY, ZV_BINARY, "/n", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[0]);
        keys_ = fds[1];
    }

    void type(const std::string& keys) {
        ASSERT_EQ(::write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // The screen so far, CR LF as written, and standard error so far.
    std::string screen() const { return read(".screen"); }
    std::string errors() const { return read(".errors"); }

    // Waits until the screen holds `text` ("\n" for CR LF) `times` times;
    // false after 10 s.
    bool wait_for(const std::string& text, int times = 1) const {
        const std::string wanted = crlf(text);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (count(screen(), wanted) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Closes the keys and waits for zv to end; its exit status, or -1 when
    // it did not end within `seconds` or ended by a signal.
    int finish(int seconds = 10) {
        close(keys_);
        keys_ = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The CPU time zv has used so far, in clock ticks.
    long cpu_ticks() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        // The fields after the command name, which ends in the last ')':
        // state is the first, user and system time the 12th and 13th.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 1; i <= 13 && fields >> field; ++i) {
            if (i == 12) user = std::stol(field);
            if (i == 13) system = std::stol(field);
        }
        return user + system;
    }

    // Sends zv a signal and waits for it to end; the signal that ended it,
    // or -1.
    int end_by(int sig) {
        kill(pid_, sig);
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    std::string dir;

private:
    pid_t pid_ = -1;
    int keys_ = -1;
};

inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace zv::testing_support
