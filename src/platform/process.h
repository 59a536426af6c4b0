// Child programs: started with a clean set of signals, handed the terminal,
// waited for.
#pragma once

#include <string>
#include <vector>

namespace zv::platform {

struct ChildEnd {
    enum class How {
        kExited,      // `code` is its exit status
        kSignalled,   // `code` is the signal that ended it
        kNotStarted,  // `code` is the error number that stopped the start
    };
    How how;
    int code;

    bool succeeded() const { return how == How::kExited && code == 0; }
};

// Runs the program at `path` (taken as it is, not searched along PATH) with
// `args` as its argument list, args[0] included, and waits for its end.
//
// The child gets the signals the program ignores for itself (SIGINT,
// SIGPIPE, SIGXFSZ) back at their defaults. When the program owns the
// terminal's foreground, the child gets a process group of its own as the
// foreground, so Ctrl-C reaches the child alone; the program takes the
// foreground back afterwards. A child stopped from the terminal (Ctrl-Z)
// stops the program with it, where a shell with job control is there to
// bring both back. The terminal's modes are the caller's business.
ChildEnd run_program(const char* path, const std::vector<std::string>& args);

// "exit status 3", "signal 2, Interrupt", or the system's text for the
// error that stopped the start.
std::string describe(const ChildEnd& end);

}  // namespace zv::platform
