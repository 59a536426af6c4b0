#include "load/build_loop.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/file_names.h"
#include "interp/interpreter.h"
#include "interp/sources.h"
#include "load/load_command.h"
#include "platform/clock.h"
#include "platform/file_watch.h"
#include "records/keyword_lookup.h"
#include "units/reset_line.h"

namespace zv::load {

namespace {

using interp::CommandContext;
using interp::CommandResult;

constexpr char kBuildSpec[] = "k";
enum Position { kMode, kPositions };
static_assert(kPositions == interp::spec_positions(kBuildSpec));

struct ModeKeyword {
    const char* name;
    bool reset;
};
constexpr ModeKeyword kModeKeywords[] = {{"R", true}};

// One watched file and the units that load it, in unit order.
struct Watched {
    std::string name;
    std::vector<int> units;
    int watch_index = -1;  // -1: its directory could not be watched
};

// The units are reached through these two only: the record of the unit
// with index i, and a context for a command on it as if it were current.
const records::UnitRecord& unit_record(const CommandContext& ctx, int i) {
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
    for (int i = 0; i < records::kUnitCount; ++i) {
        const records::UnitRecord& unit = unit_record(ctx, i);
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
        const records::UnitRecord& unit = unit_record(ctx, w.units[k]);
        char label[16];
        std::snprintf(label, sizeof label, "%s P%XU%X", k == 0 ? "" : ",", unit.port, unit.unit);
        line += label;
    }
    if (keys) line += (line.size() + 1 + std::strlen(kWatchKeys) <= kLineLimit ? " " : "\n") + std::string(kWatchKeys);
    interp::info_print(ctx.interp, "%s\n", line.c_str());
}

// Every argument position absent, as after a bare L.
void as_typed_alone(interp::ArgTable& args) {
    for (interp::ParsedArg& a : args.entries) a = interp::ParsedArg{};
    args.count = interp::kMaxArgs;
    args.used = 0;
}

enum class Round { kGoOn, kCancelled };

// Loads every unit of the files that settled, file by file, each file's
// units in unit order; with `reset`, then pulses the reset line of the
// units of each file whose loads all completed.
Round reload(CommandContext& ctx, const std::vector<Watched>& files, const std::vector<int>& settled,
             bool reset) {
    console::Console& con = ctx.console;
    std::vector<int> to_reset;
    for (const Watched& w : files) {
        bool due = false;
        for (int index : settled) due |= index == w.watch_index;
        if (!due) continue;
        // On a terminal a long session reads as a log; a script's
        // transcript stays the same from run to run.
        char time[9] = "";
        if (con.terminal.output_is_terminal()) platform::local_time_of_day(time);
        interp::info_print(ctx.interp, "%s%sChanged: %s\n", time, time[0] ? " " : "",
                           interp::typed_form(w.name).c_str());
        bool all_loaded = true;
        for (int i : w.units) {
            const uint32_t cancels = con.cancels;
            CommandContext unit_ctx = context_for_unit(ctx, i);
            as_typed_alone(ctx.interp.args);
            all_loaded &= cmd_load(unit_ctx) == CommandResult::kDone;
            if (con.cancels != cancels) return Round::kCancelled;
        }
        // A target is not restarted on half a new program: after a failed
        // load none of the file's units is reset, and the error says why.
        if (reset && all_loaded) to_reset.insert(to_reset.end(), w.units.begin(), w.units.end());
    }
    for (int i : to_reset) {
        CommandContext unit_ctx = context_for_unit(ctx, i);
        units::pulse_reset(unit_ctx);
    }
    return Round::kGoOn;
}

}  // namespace

CommandResult cmd_build(CommandContext& ctx) {
    bool reset = false;
    if (const interp::ParsedArg* arg = ctx.arg(kMode); interp::given(arg)) {
        const ModeKeyword* row = records::keyword_lookup(arg->text, kModeKeywords);
        if (!row) {
            interp::report_invalid_keyword(ctx.interp, arg->text);
            return CommandResult::kFailed;
        }
        reset = row->reset;
    }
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
    for (;;) {
        const std::vector<int> settled = watch.take_settled(con.clock.now_ms());
        if (!settled.empty() && reload(ctx, files, settled, reset) == Round::kCancelled)
            return CommandResult::kFailed;

        con.terminal.wait_key_or(watch.descriptor(), watch.wait_ms(con.clock.now_ms()));
        // Every key is the watch's: Ctrl-C once input has ended.
        const uint16_t word = console::round_key(con);
        console::take_round_key(con, word);
        int key = word & 0xFF;
        if (key == console::kCharCtrlS) {
            // Changes go on being noted, and are taken after the pause.
            key = console::pause_output(con);
            if (key == console::kCharCtrlS) key = 0;
        }
        if (key == console::kCharEscape) return CommandResult::kDone;
        if (key == console::kCharCtrlC) {
            console::console_write(con, "[CANCELLED]\n");
            return CommandResult::kFailed;
        }
    }
}

const interp::CommandDescriptor kBuildCommand{'B', false, cmd_build, kBuildSpec};

}  // namespace zv::load
