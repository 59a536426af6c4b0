// M: watches the active features of every configured unit at once, one
// column a unit, until a key or the once rule ends it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "driver/driver.h"
#include "features/monitor_command.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "settings/features.h"

namespace zv::features {

using interp::CommandContext;
using interp::CommandResult;

namespace {

constexpr uint8_t kNoBeep = 1;
constexpr uint8_t kOnce = 2;

struct MonitorKeyword {
    const char* name;
    uint8_t flags;
};
constexpr MonitorKeyword kMonitorKeywords[] = {{"Q", kNoBeep},
                                               {"1", kOnce},
                                               {"Q1", kNoBeep | kOnce},
                                               {"1Q", kNoBeep | kOnce}};

constexpr int kFieldWidth = 10;
constexpr int kMarker = 5;  // the compare mark; the snap spinner starts here
constexpr const char* kSpinner[] = {"*---", "-*--", "--*-", "---*"};
constexpr int kReadingsPerLine = 15;

// The status line is drawn at most this often: a simulated unit answers in
// microseconds, and a snap unit changes the line at every round.
constexpr uint16_t kRoundMs = 20;

constexpr uint8_t kFeatureSnapMask = 0x01;
constexpr uint8_t kFeatureCompareMask = 0x10;
constexpr uint8_t kFeatureTriggerMask = 0x20;

struct Entry {
    const settings::UnitRecord* unit = nullptr;
    driver::UnitHandle* handle = nullptr;
    char* field = nullptr;  // this unit's 10 characters of the status line
    bool snap = false;
    bool trigger = false;
    bool hit = false;
    int spinner = 0;
};

struct Monitor {
    Entry entries[settings::kUnitCount];
    int count = 0;
    int snaps = 0;
    int unhit = 0;
    int column = 1;
    char line[settings::kUnitCount * kFieldWidth + 1] = {};
};

void put_address(char* field, uint16_t address) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", address);
    std::memcpy(field, digits, 4);
}

// The label or name of one column: the first flush left, every other after
// one blank, so each takes ten characters.
void print_column(console::Console& con, int index, const char* text) {
    console::console_print(con, "%*s%-9s", index == 0 ? 0 : 1, "", text);
}

void print_label(console::Console& con, int index, const settings::UnitRecord& unit) {
    char label[16];
    std::snprintf(label, sizeof label, "P%X:U%X", unit.port, unit.unit);
    print_column(con, index, label);
}

// The two heading rows: each unit, then its feature.
void print_heads(console::Console& con, const Monitor& m) {
    for (int i = 0; i < m.count; ++i) print_label(con, i, *m.entries[i].unit);
    console::console_print(con, "\n");
    for (int i = 0; i < m.count; ++i) print_column(con, i, settings::feature_name(m.entries[i].unit->feature));
    console::console_print(con, "\n");
}

bool start(CommandContext& ctx, Monitor& m) {
    for (int i = 0; i < settings::kUnitCount; ++i) {
        const settings::UnitRecord& unit = ctx.units[i].record;
        if (unit.port == 0 || unit.feature == 0) continue;
        Entry& e = m.entries[m.count];
        e.unit = &unit;
        e.handle = ctx.units[i].open.Handle;
        e.field = m.line + static_cast<std::ptrdiff_t>(m.count) * kFieldWidth;
        e.snap = unit.feature == settings::kSnap;
        e.trigger = unit.feature == settings::kTrigger;
        char field[kFieldWidth + 1];
        if (e.snap) {
            std::snprintf(field, sizeof field, "---- ---- ");
            ++m.snaps;
        } else if (e.trigger) {
            std::snprintf(field, sizeof field, "----      ");
            ++m.unhit;
        } else {
            std::snprintf(field, sizeof field, "%04X -    ", unit.compare_address);
            ++m.unhit;
        }
        std::memcpy(e.field, field, kFieldWidth);
        ++m.count;
    }
    if (m.count == 0) return false;
    m.line[m.count * kFieldWidth - 1] = '\0';
    print_heads(ctx.console, m);
    for (int i = 0; i < m.count; ++i) {
        const Entry& e = m.entries[i];
        ctx.driver.load_compare_address(e.handle, e.unit->compare_address);
    }
    console::console_write(ctx.console, m.line);
    return true;
}

// The whole screen again, after the program was stopped and continued:
// the shell has written over it. The log so far is not kept; the status
// line starts a row of its own.
void draw_again(console::Console& con, Monitor& m) {
    console::console_put_char(con, '\r');
    con.terminal.blank_line(false);
    print_heads(con, m);
    console::console_write(con, m.line);
    m.column = 1;
}

// Polls every entry once; true when a compare or trigger unit was hit.
bool poll_entries(driver::Driver& driver, Monitor& m, bool once, bool& changed) {
    bool hit = false;
    for (int i = 0; i < m.count; ++i) {
        Entry& e = m.entries[i];
        uint16_t address = 0;
        if (e.snap) {
            driver.poll_feature_status(e.handle, address, 1, kFeatureSnapMask);
            put_address(e.field, address);
            std::memcpy(e.field + kMarker, kSpinner[e.spinner], 4);
            e.spinner = (e.spinner + 1) % 4;
            changed = true;
            continue;
        }
        if (once && e.hit) continue;
        if (e.trigger) {
            if (driver.poll_feature_status(e.handle, address, 0, kFeatureTriggerMask) != kFeatureTriggerMask) continue;
            put_address(e.field, address);
        } else {
            if (driver.poll_feature_status(e.handle, address, 0, kFeatureCompareMask) != kFeatureCompareMask) continue;
            e.field[kMarker] = '*';
        }
        e.hit = true;
        --m.unhit;
        hit = true;
        changed = true;
    }
    return hit;
}

// Leaves the finished reading on the screen and starts the next one.
void advance_log(console::Console& con, Monitor& m, int key) {
    if (m.count == 1) {
        // One unit: up to fifteen readings side by side, five columns each.
        if (m.column >= kReadingsPerLine || key == console::kCharEnter) {
            console::console_write(con, "\b\b\b\b\b     \n");
            m.column = 1;
        } else {
            console::console_write(con, "\b\b\b\b\b ");
            ++m.column;
        }
    } else {
        console::console_write(con, "\n");
    }
    for (int i = 0; i < m.count; ++i) {
        Entry& e = m.entries[i];
        if (e.trigger) std::memcpy(e.field, "----", 4);
        else if (!e.snap) e.field[kMarker] = '-';
    }
    console::console_write(con, m.line);
}

enum MonitorArg { kMonitorKeyword, kMonitorArgs };

CommandResult cmd_monitor(CommandContext& ctx) {
    uint8_t flags = 0;
    if (const interp::ParsedArg& arg = ctx.named(kMonitorKeyword); arg.kind != interp::kAbsent) {
        const MonitorKeyword* row = interp::find_keyword(ctx.interp, arg.text, kMonitorKeywords);
        if (!row) return CommandResult::kFailed;
        flags = row->flags;
    }
    const bool once = flags & kOnce;
    console::Console& con = ctx.console;

    Monitor m;
    console::take_resumed(con);  // the screen is drawn from here on
    if (!start(ctx, m)) {
        console::console_print(con, "No Active Features\n");
        return CommandResult::kDone;
    }
    // A note about the window would break the status line and scroll the
    // column heads away: it waits until the monitor ends.
    con.terminal.hold_notes(true);

    int key = 0;
    for (;;) {
        if (console::take_resumed(con)) draw_again(con, m);
        const uint16_t word = console::round_key(con);
        key = word & 0xFF;
        if (key == console::kCharEscape || key == console::kCharCtrlC) {
            console::take_round_key(con, word);
            break;
        }

        bool changed = false;
        const bool hit = poll_entries(ctx.driver, m, once, changed);
        if (changed) {
            console::console_write(con, m.count == 1 ? "\b\b\b\b\b\b\b\b\b" : "\r");
            console::console_write(con, m.line);
        }
        if (hit && !(flags & kNoBeep)) console::beep(con);

        if ((hit && !once) || ((key == ' ' || key == console::kCharEnter) && m.snaps > 0)) advance_log(con, m, key);
        // The key of this round has not acted: a script's stays for the
        // prompt.
        if (once && m.snaps == 0 && m.unhit == 0) break;
        console::take_round_key(con, word);

        if (key == console::kCharCtrlS) {
            console::console_write(con, "\n");
            key = console::pause_output(con);
            if (key == console::kCharCtrlC || key == console::kCharEscape) break;
            console::console_write(con, m.line);
            m.column = 1;
        }
        console::pace(con, kRoundMs);
    }

    console::console_print(con, "\n");
    if (key == console::kCharCtrlC) console::console_print(con, "[CANCELLED]\n");
    con.terminal.hold_notes(false);
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kMonitorCommand{'M', false, cmd_monitor, "k",
                                                    "M<keyword>      watch the features of every unit"};
static_assert(interp::spec_positions(kMonitorCommand.spec) == kMonitorArgs);

}  // namespace zv::features
