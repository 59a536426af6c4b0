// Runs a program as the whole-program tests run zv: in a working directory
// of the test's choosing, with a clean environment that holds only what the
// test gives it, its keys from a file, from a pipe written in pieces or
// from descriptors the test holds, its standard output and error captured,
// and a limit on how long it may take.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zv::test_support {

using Variables = std::vector<std::pair<std::string, std::string>>;

// What to run and how it is started.
struct Launch {
    std::string program;                 // the file run
    std::vector<std::string> args = {};  // after argv[0]
    std::string argv0 = {};              // empty: `program`
    // Found along PATH as a shell finds a bare name, rather than run as a
    // path.
    bool search_path = false;
    std::string dir = {};  // the working directory; empty: the test's own
    // The environment is cleared but for the sanitizer settings of the
    // test's run, so that the shell the suite runs in cannot change a
    // transcript; then PATH is set, ZVIO=sim unless `simulated_units` is
    // off, and the variables of `env` in turn.
    std::string path = "/usr/bin:/bin";
    bool simulated_units = true;
    Variables env = {};
    long file_size_limit = 0;  // bytes the program may write to a file; 0: no limit
    // Non-zero: the program runs as this user and group id, with no other
    // groups (the test must be root).
    unsigned run_as = 0;
    // Standard input is a terminal, made the controlling terminal of a
    // session of the program's own, as a login shell would give it.
    bool terminal_on_input = false;
};

// How a run ended.
struct Ending {
    bool ended = false;    // on its own, within the limit (else it was killed)
    int exit_status = -1;  // -1 when it did not exit
    int signal = 0;        // the signal that ended it, or 0
    bool exited(int status) const { return ended && signal == 0 && exit_status == status; }
    std::string describe() const;  // "exit status 2", "signal 15", "did not end"
};

// A program started with the three descriptors it is given as its standard
// input, output and error; no other descriptor of the test reaches it. Until
// it is waited for, the destructor kills it.
class Child {
public:
    // A descriptor of -1 is /dev/null.
    Child(const Launch& launch, int in, int out, int err);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // Waits for the end, killing the program after `seconds`.
    Ending wait(int seconds = 30);
    // The ending if the program has ended by now, without waiting.
    std::optional<Ending> ended();
    // Sends the signal and waits for the end.
    Ending end_by(int sig, int seconds = 10);

private:
    pid_t pid_ = -1;
};

// The keys of a run: the bytes on standard input, from a file; with `piece`
// set, through a pipe `piece` bytes a write, `pause_us` apart, so that the
// program reads them in pieces.
struct Keys {
    std::string bytes = {};
    std::size_t piece = 0;
    unsigned pause_us = 300;
};

struct Outcome : Ending {
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the program to its end with the keys (from `launch.dir`/.keys when
// they come from a file) and standard output and error captured in
// `launch.dir`/.screen and .errors; it is killed after `seconds`.
Outcome run(const Launch& launch, const Keys& keys, int seconds = 30);

}  // namespace zv::test_support
