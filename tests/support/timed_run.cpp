/*
 * Runs a program whose input the test feeds step by step. start gives the child the read end of a
 * pipe and two files for its output; type writes to the other end, and wait_for polls the screen
 * file to tell when to go on. start comes before type, and finish or end_by collects the ending.
 */
#include "support/timed_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/crlf.h"

namespace zv::test_support {

TimedRun::TimedRun(std::string program) : program_(std::move(program)) {}

TimedRun::~TimedRun() {
    // The program goes before its directory.
    child_.reset();
    if (keys_ >= 0) close(keys_);
}

void TimedRun::start(const Variables& env, bool read_settings) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const int out = open((dir + "/.screen").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open((dir + "/.errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Launch launch{.program = program_, .args = {}, .dir = dir, .env = env};
    if (!read_settings) launch.args.push_back("/n");
    child_ = std::make_unique<Child>(launch, fds[0], out, err);
    // The child has its own copies by now; closing this one leaves no reader of the pipe on the
    // test's side.
    close(fds[0]);
    close(out);
    close(err);
    keys_ = fds[1];
    ASSERT_TRUE(child_->started());
}

void TimedRun::type(const std::string& keys) {
    ASSERT_EQ(::write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

bool TimedRun::wait_for(const std::string& text, int times) const {
    const std::string wanted = crlf(text);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // The count covers the whole screen since the start, not since the last call: waiting for
        // a second identical prompt needs `times` to be 2.
        if (count(screen(), wanted) >= times) return true;
        sleep_ms(5);
    }
    return false;
}

int TimedRun::finish(int seconds) {
    // Closing the write end gives the program end of input, so it has to come before the wait. The
    // -1 keeps the destructor from closing the number again.
    close(keys_);
    keys_ = -1;
    if (!child_) return -1;
    const Ending end = child_->wait(seconds);
    return end.ended && end.signal == 0 ? end.exit_status : -1;
}

long TimedRun::cpu_ticks() const {
    if (!child_) return 0;
    std::ifstream in("/proc/" + std::to_string(child_->pid()) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The fields after the command name, which ends in the last ')':
    // state is the first, user and system time the 12th and 13th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    // Counting starts at the state, the third field of the stat line, so its fields 14 and 15 are
    // reached at i = 12 and 13.
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12) user = std::stol(field);
        if (i == 13) system = std::stol(field);
    }
    return user + system;
}

int TimedRun::end_by(int sig) {
    if (!child_) return -1;
    const Ending end = child_->end_by(sig);
    // A program that catches the signal and exits normally gives -1 here.
    return end.ended && end.signal != 0 ? end.signal : -1;
}

int TimedRun::count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character after each match began, so overlapping matches count: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace zv::test_support
