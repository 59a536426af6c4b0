/*
 * Launches a program in a child process and gathers how it ended and what it printed. run() puts
 * the keys in a file or feeds them through a pipe, opens a file for each output stream and hands
 * the descriptors to a Child. The child side of the fork goes into exec(), which never returns;
 * the parent side polls in wait() until a deadline. Once a process is reaped pid_ becomes -1, so
 * that a reused process number is never signalled.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace zv::test_support {

namespace {

// In the child: the environment of a launch, built from nothing but the
// sanitizer settings the suite was run with, so that a sanitized build
// still reports as the suite asked.
void set_environment(const Launch& launch) {
    // Copied into strings first, as clearenv() may leave the getenv() pointers dangling.
    const char* asan = getenv("ASAN_OPTIONS");
    const char* ubsan = getenv("UBSAN_OPTIONS");
    const std::string asan_options = asan ? asan : "";
    const std::string ubsan_options = ubsan ? ubsan : "";
    clearenv();
    setenv("PATH", launch.path.c_str(), 1);
    if (!asan_options.empty()) setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    if (!ubsan_options.empty()) setenv("UBSAN_OPTIONS", ubsan_options.c_str(), 1);
    if (launch.simulated_units) setenv("ZVIO", "sim", 1);
    // Set last, so an entry here replaces a value set above, such as ASAN_OPTIONS.
    for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
}

// In the child: `fd` as descriptor `target`, or /dev/null for -1.
void place(int fd, int target) {
    if (fd < 0) fd = open("/dev/null", O_RDWR);
    if (fd != target) dup2(fd, target);
}

[[noreturn]] void exec(const Launch& launch, int in, int out, int err) {
    if (!launch.dir.empty() && chdir(launch.dir.c_str()) != 0) _exit(126);
    // Above the three, so that placing one cannot overwrite another.
    in = in < 0 ? -1 : fcntl(in, F_DUPFD, 3);
    out = out < 0 ? -1 : fcntl(out, F_DUPFD, 3);
    err = err < 0 ? -1 : fcntl(err, F_DUPFD, 3);
    place(in, 0);
    place(out, 1);
    place(err, 2);
    // Drops the duplicates made above and whatever else was inherited from the suite.
    close_range(3, ~0u, 0);
    // Only a session leader without a controlling terminal can take one, hence setsid() first;
    // descriptor 0 must already be in place.
    if (launch.terminal_on_input && (setsid() < 0 || ioctl(0, TIOCSCTTY, 0) != 0)) _exit(126);
    set_environment(launch);
    if (launch.file_size_limit > 0) {
        const rlimit limit{static_cast<rlim_t>(launch.file_size_limit), static_cast<rlim_t>(launch.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Groups go before the user: after setuid() the process may no longer change them.
    if (launch.run_as != 0 && (setgroups(0, nullptr) != 0 || setgid(launch.run_as) != 0 || setuid(launch.run_as) != 0))
        _exit(126);
    const std::string& argv0 = launch.argv0.empty() ? launch.program : launch.argv0;
    std::vector<char*> argv{const_cast<char*>(argv0.c_str())};
    for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (launch.search_path) execvp(launch.program.c_str(), argv.data());
    else execv(launch.program.c_str(), argv.data());
    // Reached only when the exec failed. _exit() skips the exit handlers and stdio buffers copied
    // from the parent.
    _exit(127);
}

Ending ending_of(int status, bool ended) {
    Ending e;
    e.ended = ended;
    if (WIFEXITED(status)) e.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    return e;
}

// Writes the keys into a pipe a piece at a time from a process of its own
// (a reader that goes early ends only that one); the reading end.
int keys_through_pipe(const Keys& keys, pid_t& writer) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    writer = fork();
    if (writer < 0) return -1;
    if (writer == 0) {
        close(fds[0]);
        for (std::size_t at = 0; at < keys.bytes.size(); at += keys.piece) {
            // Ten bytes with a piece of 4 go out as 4, 4 and 2.
            const std::size_t n = std::min(keys.piece, keys.bytes.size() - at);
            if (write(fds[1], keys.bytes.data() + at, n) != static_cast<ssize_t>(n)) _exit(1);
            usleep(keys.pause_us);
        }
        _exit(0);
    }
    // While the parent held this end open, the reader would never see the end of its input.
    close(fds[1]);
    return fds[0];
}

}  // namespace

std::string Ending::describe() const {
    // Tested first, since a child killed at the deadline normally carries a signal too.
    if (!ended) return "did not end";
    if (signal != 0) return "signal " + std::to_string(signal);
    return "exit status " + std::to_string(exit_status);
}

Child::Child(const Launch& launch, int in, int out, int err) {
    pid_ = fork();
    if (pid_ == 0) exec(launch, in, out, err);
}

Child::~Child() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

Ending Child::wait(int seconds) {
    // The fork failed or the child is already reaped: a default Ending.
    if (pid_ <= 0) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    bool ended = true;
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            ended = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return ending_of(status, ended);
}

std::optional<Ending> Child::ended() {
    int status = 0;
    // Empty while the child runs and also after its ending was handed out once.
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    pid_ = -1;
    return ending_of(status, true);
}

Ending Child::end_by(int sig, int seconds) {
    if (pid_ > 0) kill(pid_, sig);
    return wait(seconds);
}

Outcome run(const Launch& launch, const Keys& keys, int seconds) {
    const std::string keys_path = launch.dir + "/.keys";
    const std::string out_path = launch.dir + "/.screen";
    const std::string err_path = launch.dir + "/.errors";
    pid_t writer = -1;
    int in = -1;
    if (keys.piece > 0) {
        in = keys_through_pipe(keys, writer);
    } else {
        int fd = open(keys_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0 && write(fd, keys.bytes.data(), keys.bytes.size()) == static_cast<ssize_t>(keys.bytes.size())) {
            // Reopened for reading, so that the program starts at offset 0.
            close(fd);
            in = open(keys_path.c_str(), O_RDONLY | O_CLOEXEC);
        } else if (fd >= 0) {
            close(fd);
        }
    }
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Outcome result;
    if (in >= 0 && out >= 0 && err >= 0) {
        Child child(launch, in, out, err);
        // With the parent's copy gone, a pipe writer gets SIGPIPE once the program has left.
        close(in);
        close(out);
        close(err);
        // Fills only the Ending part of the Outcome.
        static_cast<Ending&>(result) = child.wait(seconds);
    } else {
        for (int fd : {in, out, err})
            if (fd >= 0) close(fd);
    }
    if (writer > 0) {
        // The writer may still be pausing or blocked on a full pipe.
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    result.out = file_bytes(out_path);
    result.err = file_bytes(err_path);
    return result;
}

}  // namespace zv::test_support
