// The progress line: a transient line that says how far a long transfer
// has got. On real units a 64 KB fill or load takes over a second, so the
// operator is told that the command works; on a fast unit nothing shows.
// Shown only on a terminal, only once the work has run kProgressDelayMs,
// redrawn at most every kProgressRedrawMs; any other output takes it off
// the screen first, so it never mixes with a command's own lines, and the
// next update puts it back.
#pragma once

#include <cstdint>

namespace zv::console {

struct Console;

constexpr long long kProgressDelayMs = 300;
constexpr long long kProgressRedrawMs = 250;

// What the progress line of the running command shows. Part of the
// console: one command at a time has one.
struct ProgressState {
    bool active = false;
    bool shown = false;
    char label[32] = {};
    uint64_t total = 0;
    uint64_t done = 0;
    long long started_ms = 0;
    long long drawn_ms = 0;
    unsigned width = 0;  // characters on the screen while shown
};

// Starts the line for work of `total` bytes: "<label> <done> of <total>
// bytes" ("<label> <done> bytes" for a total of 0, not known), in
// hexadecimal as the commands show lengths. `quiet` (a quiet command file)
// keeps it off, as it keeps progress messages off.
void progress_begin(Console& con, const char* label, uint64_t total, bool quiet);
// `done` bytes of the total are done: draws the line when it is due.
void progress_update(Console& con, uint64_t done);
// The work is over: the line goes, the cursor is back at its start.
void progress_end(Console& con);
// Takes a shown line off the screen; the console calls it before any
// other output.
void progress_erase(Console& con);

// Ends the line when the scope that began it ends, on every way out.
class ProgressScope {
public:
    ProgressScope(Console& con, const char* label, uint64_t total, bool quiet) : con_(con) {
        progress_begin(con, label, total, quiet);
    }
    ~ProgressScope() { progress_end(con_); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    void update(uint64_t done) { progress_update(con_, done); }

private:
    Console& con_;
};

}  // namespace zv::console
