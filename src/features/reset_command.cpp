#include "features/reset_command.h"

#include <cstdint>

#include "console/console.h"
#include "driver/driver.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/info_print.h"
#include "units/reset_line.h"

namespace zv::features {

using interp::CommandContext;
using interp::CommandResult;

namespace {

struct LevelKeyword {
    const char* name;
    uint8_t level;
};
constexpr LevelKeyword kLevelKeywords[] = {{"H", 1}, {"L", 0}};

enum ResetArg { kResetKeyword, kResetArgs };

// A pulse to the other level and back, with the time the target needs on
// either side of it.
void pulse_reset(CommandContext& ctx) {
    driver::UnitHandle* handle = ctx.unit->open.Handle;
    // The target sees a reset of 100 ms and then as long again to come out
    // of it before the next command touches the unit.
    const uint8_t rest = ctx.unit->record.reset_level;
    interp::info_print(ctx.interp, "Pulsing Reset Line %s\n", units::level_name(units::active_level(rest)));
    ctx.driver.set_reset_level(handle, rest);
    ctx.driver.set_reset_level(handle, units::active_level(rest));
    console::delay_ms(ctx.console, 100);
    ctx.driver.set_reset_level(handle, rest);
    console::delay_ms(ctx.console, 100);
}

CommandResult cmd_reset(CommandContext& ctx) {
    settings::UnitRecord& unit = ctx.unit->record;
    driver::UnitHandle* handle = ctx.unit->open.Handle;
    const interp::ParsedArg& arg = ctx.named(kResetKeyword);
    if (arg.kind == interp::kAbsent) {
        pulse_reset(ctx);
        return CommandResult::kDone;
    }
    const LevelKeyword* row = interp::find_keyword(ctx.interp, arg.text, kLevelKeywords);
    if (!row) return CommandResult::kFailed;
    unit.reset_level = row->level;
    ctx.driver.set_reset_level(handle, unit.reset_level);
    interp::info_print(ctx.interp, "Reset Line Set %s\n", units::level_name(unit.reset_level));
    console::delay_ms(ctx.console, 100);
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kResetCommand{
    'R', true, cmd_reset, "k", "R               pulse the target's reset line; RH, RL set its level"};
static_assert(interp::spec_positions(kResetCommand.spec) == kResetArgs);

}  // namespace zv::features
