#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zv::platform {

namespace {

// The terminal whose foreground the program holds, or -1: without one the
// child stays in the program's process group.
int foreground_terminal() {
    for (int fd : {0, 1, 2})
        if (isatty(fd) && tcgetpgrp(fd) == getpgrp()) return fd;
    return -1;
}

// tcsetpgrp from the background raises SIGTTOU unless it is blocked.
void give_foreground(int tty, pid_t group) {
    sigset_t ttou, saved;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &saved);
    tcsetpgrp(tty, group);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

[[noreturn]] void exec_child(const char* path, char* const* argv, int tty, const sigset_t& mask, int report) {
    if (tty >= 0) {
        setpgid(0, 0);
        tcsetpgrp(tty, getpid());  // every signal is still blocked here
    }
    // Ignored signals stay ignored across exec; the program's own handlers
    // do not.
    for (int sig : {SIGINT, SIGPIPE, SIGXFSZ}) signal(sig, SIG_DFL);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    execv(path, argv);
    int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// The child was stopped from the terminal: the program stops as well,
// unless no shell could ever continue it (an orphaned process group, where
// the stop is dropped), and then lets the child go on.
void stop_with_child(int tty, pid_t child) {
    give_foreground(tty, getpgrp());
    raise(SIGTSTP);
    give_foreground(tty, child);
    kill(-child, SIGCONT);
}

}  // namespace

ChildEnd run_program(const char* path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child says through this pipe why exec failed; a successful exec
    // closes it unwritten.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return {ChildEnd::How::kNotStarted, errno};
    const int tty = foreground_terminal();

    // No handler of the program's may run in the child before exec.
    sigset_t all, saved;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &saved);
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        exec_child(path, argv.data(), tty, saved, report[1]);
    }
    int fork_error = errno;
    close(report[1]);
    if (pid < 0) {
        sigprocmask(SIG_SETMASK, &saved, nullptr);
        close(report[0]);
        return {ChildEnd::How::kNotStarted, fork_error};
    }
    if (tty >= 0) {
        // Also here: whichever of the two comes first, the child never runs
        // its program outside the foreground.
        setpgid(pid, pid);
        tcsetpgrp(tty, pid);
    }
    sigprocmask(SIG_SETMASK, &saved, nullptr);

    int exec_error = 0;
    ssize_t got;
    do got = read(report[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    close(report[0]);

    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, tty >= 0 ? WUNTRACED : 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            status = 0;  // not ours to wait for after all (SIGCHLD ignored)
            break;
        }
        if (WIFSTOPPED(status)) {
            stop_with_child(tty, pid);
            continue;
        }
        break;
    }
    if (tty >= 0) give_foreground(tty, getpgrp());

    if (got == static_cast<ssize_t>(sizeof exec_error)) return {ChildEnd::How::kNotStarted, exec_error};
    if (WIFSIGNALED(status)) return {ChildEnd::How::kSignalled, WTERMSIG(status)};
    return {ChildEnd::How::kExited, WEXITSTATUS(status)};
}

std::string describe(const ChildEnd& end) {
    switch (end.how) {
        case ChildEnd::How::kExited: return "exit status " + std::to_string(end.code);
        case ChildEnd::How::kSignalled: {
            const char* name = strsignal(end.code);
            return "signal " + std::to_string(end.code) + (name ? std::string(", ") + name : "");
        }
        case ChildEnd::How::kNotStarted: break;
    }
    return std::strerror(end.code);
}

}  // namespace zv::platform
