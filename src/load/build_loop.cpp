#include "load/build_loop.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "driver/driver.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/file_names.h"
#include "interp/info_print.h"
#include "interp/interpreter.h"
#include "load/load_request.h"
#include "load/load_sink.h"
#include "platform/clock.h"
#include "platform/file_watch.h"
#include "units/reset_line.h"

namespace zv::load {

namespace {

using interp::CommandContext;
using interp::CommandResult;

// One watched file and the units that load it, in unit order.
struct Watched {
    std::string name;
    std::vector<int> units;
    int watch_index = -1;  // -1: its directory could not be watched
};

// The units are reached through these two only: the record of the unit
// with index i, and a context for a command on it as if it were current.
const settings::UnitRecord& unit_record(const CommandContext& ctx, int i) {
    return ctx.units[static_cast<std::size_t>(i)].record;
}

CommandContext context_for_unit(CommandContext& ctx, int i) {
    CommandContext on_unit = ctx;
    on_unit.unit = &ctx.units[static_cast<std::size_t>(i)];
    on_unit.rest_of_line = "";
    return on_unit;
}

std::vector<Watched> watched_files(CommandContext& ctx) {
    std::vector<Watched> files;
    for (int i = 0; i < settings::kUnitCount; ++i) {
        const settings::UnitRecord& unit = unit_record(ctx, i);
        if (unit.port == 0 || unit.load_file[0] == 0) continue;
        const std::string name(unit.load_file, strnlen(unit.load_file, sizeof unit.load_file));
        Watched* found = nullptr;
        for (Watched& w : files)
            if (w.name == name) found = &w;
        if (!found) found = &files.emplace_back(Watched{name, {}});
        found->units.push_back(i);
    }
    return files;
}

// How the operator ends and pauses the watch, told on a terminal only: a
// script's transcript stays as it always was.
constexpr char kWatchKeys[] = "(Escape ends, Ctrl-S pauses)";
// The hint goes on the line when the line still fits the screen with it.
constexpr std::size_t kLineLimit = 79;

// The file, and each unit loading it, as the prompt names units; with
// `keys`, the keys of the watch after them.
void print_watched(CommandContext& ctx, const Watched& w, bool keys) {
    std::string line = "Watching " + interp::typed_form(w.name) + ":";
    for (std::size_t k = 0; k < w.units.size(); ++k) {
        const settings::UnitRecord& unit = unit_record(ctx, w.units[k]);
        char label[16];
        std::snprintf(label, sizeof label, "%s P%XU%X", k == 0 ? "" : ",", unit.port, unit.unit);
        line += label;
    }
    if (keys) line += (line.size() + 1 + std::strlen(kWatchKeys) <= kLineLimit ? " " : "\n") + std::string(kWatchKeys);
    interp::info_print(ctx.interp, "%s\n", line.c_str());
}

// What B keeps of each unit while it watches: the writes of its last good
// reload, and whether BR holds its target in reset.
struct UnitWatch {
    bool loaded = false;  // since B began
    StagedLoad last;
    bool held = false;
};

struct WatchState {
    std::array<UnitWatch, settings::kUnitCount> units;
    bool hold_pending = false;  // some unit is held
    uint32_t held_since = 0;    // of the last hold, in clock ticks
    // An Escape came while a reload waited for its file: the watch ends
    // after that reload, and the key behind it could still cancel it.
    bool escape_taken = false;
};

// R's pulse holds the line for delay_ms(100), 3 ticks of the clock: the
// target's own reset circuit is made for that much.
constexpr uint32_t kHoldTicks = console::ticks_for_ms(100);
static_assert(kHoldTicks == 3);

using units::active_level;
using units::level_name;

void hold_reset(CommandContext& ctx, int i, WatchState& state) {
    UnitWatch& u = state.units[static_cast<std::size_t>(i)];
    if (u.held) return;
    CommandContext unit_ctx = context_for_unit(ctx, i);
    const uint8_t rest = unit_ctx.unit->record.reset_level;
    interp::info_print(ctx.interp, "Holding Reset Line %s\n", level_name(active_level(rest)));
    ctx.driver.set_reset_level(unit_ctx.unit->open.Handle, active_level(rest));
    u.held = true;
    state.held_since = console::ticks_now(ctx.console);
    state.hold_pending = true;
}

// Lets every held target run, once the last one held has been held as long
// as R holds it.
void release_due(CommandContext& ctx, WatchState& state) {
    if (!state.hold_pending) return;
    if (console::ticks_since(ctx.console, state.held_since) < kHoldTicks) return;
    for (int i = 0; i < settings::kUnitCount; ++i) {
        UnitWatch& u = state.units[static_cast<std::size_t>(i)];
        if (!u.held) continue;
        CommandContext unit_ctx = context_for_unit(ctx, i);
        const uint8_t rest = unit_ctx.unit->record.reset_level;
        interp::info_print(ctx.interp, "Releasing Reset Line %s\n", level_name(rest));
        ctx.driver.set_reset_level(unit_ctx.unit->open.Handle, rest);
        u.held = false;
    }
    state.hold_pending = false;
}

// The target is not left in reset, nor let go before it was held as long
// as R holds it.
void release_after_hold(CommandContext& ctx, WatchState& state) {
    while (state.hold_pending && console::ticks_since(ctx.console, state.held_since) < kHoldTicks)
        ctx.console.clock.idle();
    release_due(ctx, state);
}

// One unit's reload read ahead of its writes, with what it printed.
struct Staged {
    int unit = 0;
    std::string output;
    StagedLoad load;
    FileFormat format = FileFormat::kUnknown;
    LoadOutcome outcome = LoadOutcome::kFailed;
};

// Reads the file for the unit as a bare L on it would, with the format of
// its last load, into a list of writes; the output is held.
Staged stage(CommandContext& ctx, int i) {
    Staged staged;
    staged.unit = i;
    CommandContext unit_ctx = context_for_unit(ctx, i);
    LoadRequest request = request_of_defaults(unit_ctx.unit->record);
    request.required = static_cast<FileFormat>(unit_ctx.unit->loaded_format);
    StagingSink sink(staged.load, unit_ctx.unit->record.device_size, staged.output);
    console::Console& con = ctx.console;
    con.held = &staged.output;
    staged.outcome = read_load(unit_ctx, request, sink, staged.format);
    con.held = nullptr;
    return staged;
}

void show(console::Console& con, const std::string& text, std::size_t from, std::size_t to) {
    if (to > from) console::console_put_bytes(con, text.data() + from, to - from);
}

enum class Round { kGoOn, kCancelled };

// Reloads one file that settled: every unit of it is read first; only when
// all read without error are they written, each unit whose writes differ
// from its last good reload. BR holds those units' targets in reset over
// the writes.
Round reload_file(CommandContext& ctx, const Watched& w, bool reset, WatchState& state) {
    console::Console& con = ctx.console;
    // On a terminal a long session reads as a log; a script's transcript
    // stays the same from run to run.
    char time[9] = "";
    if (con.terminal.output_is_terminal()) platform::local_time_of_day(time);
    const std::string shown = interp::typed_form(w.name);
    interp::info_print(ctx.interp, "%s%sChanged: %s\n", time, time[0] ? " " : "", shown.c_str());

    std::vector<Staged> staged;
    bool good = true;
    for (int i : w.units) {
        staged.push_back(stage(ctx, i));
        if (staged.back().outcome != LoadOutcome::kCompleted) {
            good = false;
            break;
        }
    }
    if (!good) {
        for (const Staged& s : staged) show(con, s.output, 0, s.output.size());
        if (staged.back().outcome == LoadOutcome::kCancelled) return Round::kCancelled;
        // Nothing of the file reached a unit: each runs what it ran.
        for (int i : w.units) {
            const settings::UnitRecord& unit = unit_record(ctx, i);
            console::console_print(con, "P%XU%X: kept its program\n", unit.port, unit.unit);
        }
        return Round::kGoOn;
    }

    std::vector<bool> changed;
    bool any = false;
    for (const Staged& s : staged) {
        const UnitWatch& u = state.units[static_cast<std::size_t>(s.unit)];
        changed.push_back(!u.loaded || !u.last.same_writes(s.load));
        any |= changed.back();
    }
    if (!any) {
        interp::info_print(ctx.interp, "%s: unchanged\n", shown.c_str());
        return Round::kGoOn;
    }
    // The target is held before the first byte changes under it.
    if (reset)
        for (std::size_t k = 0; k < staged.size(); ++k)
            if (changed[k]) hold_reset(ctx, staged[k].unit, state);
    for (std::size_t k = 0; k < staged.size(); ++k) {
        Staged& s = staged[k];
        CommandContext unit_ctx = context_for_unit(ctx, s.unit);
        UnitWatch& u = state.units[static_cast<std::size_t>(s.unit)];
        if (!changed[k]) {
            const settings::UnitRecord& unit = unit_ctx.unit->record;
            interp::info_print(ctx.interp, "P%XU%X: unchanged\n", unit.port, unit.unit);
            continue;
        }
        show(con, s.output, 0, s.load.completion_at);
        const bool written = write_staged(ctx.interp, unit_ctx.memory(), s.load);
        // A unit a write failed in holds part of the build: whatever comes
        // next is written again.
        u.loaded = written;
        if (!written) continue;
        show(con, s.output, s.load.completion_at, s.output.size());
        u.last = std::move(s.load);
        unit_ctx.unit->loaded_format = static_cast<uint8_t>(s.format);
    }
    return Round::kGoOn;
}

Round reload(CommandContext& ctx, const std::vector<Watched>& files, const std::vector<int>& settled, bool reset,
             WatchState& state) {
    console::Console& con = ctx.console;
    con.escape_noted = &state.escape_taken;
    Round round = Round::kGoOn;
    for (const Watched& w : files) {
        bool due = false;
        for (int index : settled) due |= index == w.watch_index;
        if (due && reload_file(ctx, w, reset, state) == Round::kCancelled) {
            round = Round::kCancelled;
            break;
        }
    }
    con.escape_noted = nullptr;
    return round;
}

}  // namespace

CommandResult watch_and_reload(CommandContext& ctx, bool reset) {
    std::vector<Watched> files = watched_files(ctx);
    if (files.empty()) {
        interp::command_error(ctx.interp, nullptr, "NO UNIT HAS A LOAD FILE TO WATCH\a\n");
        return CommandResult::kFailed;
    }

    platform::FileWatch watch;
    int watching = 0;
    for (Watched& w : files) {
        std::string error;
        if (!watch.add(w.name, error)) {
            interp::command_error(ctx.interp, nullptr, "CAN'T WATCH THE DIRECTORY OF %s (%s)\a\n",
                                  interp::typed_form(w.name).c_str(), error.c_str());
            continue;
        }
        // The keys once, with the first file.
        print_watched(ctx, w, watching == 0 && !ctx.console.terminal.keys_scripted());
        w.watch_index = watching++;
    }
    if (watching == 0) return CommandResult::kFailed;
    if (watch.polling())
        interp::info_print(ctx.interp, "No file notifications here: the files are looked at every half second\n");

    console::Console& con = ctx.console;
    WatchState state;
    for (;;) {
        const std::vector<int> settled = watch.take_settled(con.clock.now_ms());
        if (!settled.empty() && reload(ctx, files, settled, reset, state) == Round::kCancelled) {
            release_after_hold(ctx, state);
            return CommandResult::kFailed;
        }
        release_due(ctx, state);

        int key = console::kCharEscape;
        if (!state.escape_taken) {
            // A held target is let go within a tick of its time; the watch
            // goes on meanwhile.
            int wait = watch.wait_ms(con.clock.now_ms());
            if (state.hold_pending && (wait < 0 || wait > platform::kTickMs)) wait = platform::kTickMs;
            con.terminal.wait_key_or(watch.descriptor(), wait);
            // Every key is the watch's: Ctrl-C once input has ended.
            const uint16_t word = console::round_key(con);
            console::take_round_key(con, word);
            key = word & 0xFF;
        }
        if (key == console::kCharCtrlS) {
            // Changes go on being noted, and are taken after the pause.
            key = console::pause_output(con);
            if (key == console::kCharCtrlS) key = 0;
        }
        if (key == console::kCharEscape || key == console::kCharCtrlC) release_after_hold(ctx, state);
        if (key == console::kCharEscape) return CommandResult::kDone;
        if (key == console::kCharCtrlC) {
            console::console_write(con, "[CANCELLED]\n");
            return CommandResult::kFailed;
        }
    }
}

}  // namespace zv::load
