#include "console/progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/console.h"

namespace zv::console {

namespace {

void draw(Console& con, long long now) {
    ProgressState& p = con.progress;
    char text[96];
    const auto done = static_cast<unsigned long long>(p.done);
    const auto total = static_cast<unsigned long long>(p.total);
    const int n = total ? std::snprintf(text, sizeof text, "\r%s %llX of %llX bytes", p.label, done, total)
                        : std::snprintf(text, sizeof text, "\r%s %llX bytes", p.label, done);
    if (n <= 1) return;
    std::string line(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
    // In a window narrower than the text, a full row would wrap, and the
    // erase at the row's start would leave the first part behind.
    const int columns = con.terminal.columns();
    if (columns > 1 && line.size() - 1 >= static_cast<std::size_t>(columns))
        line.resize(static_cast<std::size_t>(columns));
    const unsigned width = static_cast<unsigned>(line.size() - 1);
    // A shorter text than the one shown must not leave its tail behind.
    if (p.shown && width < p.width) line.append(p.width - width, ' ');
    con.terminal.put(line.data(), line.size());
    p.width = std::max(width, p.shown ? p.width : 0u);
    p.shown = true;
    p.drawn_ms = now;
    // The line is meant to be seen while the work goes on.
    con.terminal.flush();
}

}  // namespace

void progress_begin(Console& con, const char* label, uint64_t total, bool quiet) {
    progress_end(con);
    platform::Terminal& t = con.terminal;
    // A script's transcript keeps every byte: a line drawn and taken back
    // would only make it depend on the machine's speed.
    if (quiet || t.keys_scripted() || !t.output_is_terminal()) return;
    ProgressState& p = con.progress;
    p.active = true;
    std::snprintf(p.label, sizeof p.label, "%s", label);
    p.total = total;
    p.done = 0;
    p.started_ms = con.clock.now_ms();
}

void progress_update(Console& con, uint64_t done) {
    ProgressState& p = con.progress;
    if (!p.active) return;
    p.done = done;
    const long long now = con.clock.now_ms();
    if (p.shown ? now - p.drawn_ms >= kProgressRedrawMs : now - p.started_ms >= kProgressDelayMs) draw(con, now);
}

void progress_erase(Console& con) {
    ProgressState& p = con.progress;
    if (!p.shown) return;
    // Blanks rather than the terminal's erase-line, which a dumb terminal
    // does not have; the next output starts at column 0 of the row.
    // No more than the window's width: a row of blanks that wrapped would
    // leave the cursor a row down.
    const int columns = con.terminal.columns();
    const unsigned width = columns > 0 ? std::min(p.width, static_cast<unsigned>(columns)) : p.width;
    std::string blank = "\r" + std::string(width, ' ') + "\r";
    p.shown = false;
    p.width = 0;
    con.terminal.put(blank.data(), blank.size());
}

void progress_end(Console& con) {
    progress_erase(con);
    con.progress = ProgressState{};
}

}  // namespace zv::console
