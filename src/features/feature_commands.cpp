// A, C and Z set up the units' features; R drives the target's reset line.
#include "features/feature_commands.h"

#include <cstdint>

#include "console/console.h"
#include "driver/driver.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/sources.h"
#include "records/features.h"
#include "records/keyword_lookup.h"
#include "units/reset_line.h"

namespace zv::features {

using interp::CommandContext;
using interp::CommandResult;

namespace {

struct FeatureKeyword {
    const char* name;
    uint8_t feature;
};
constexpr FeatureKeyword kFeatureKeywords[] = {
    {"C", records::kCompare}, {"T", records::kTrigger}, {"S", records::kSnap}};

struct LevelKeyword {
    const char* name;
    uint8_t level;
};
constexpr LevelKeyword kLevelKeywords[] = {{"H", 1}, {"L", 0}};

// Uses the argument's text, so callers come here only after they know the keyword was given.
CommandResult invalid_keyword(CommandContext& ctx, const interp::ParsedArg* arg) {
    interp::report_invalid_keyword(ctx.interp, arg->text);
    return CommandResult::kFailed;
}

// Each enum names the argument positions of one command, and its last enumerator is their count,
// which the assertions at the end hold against the spec string.
enum FeatureArg { kFeatureKeyword, kFeatureArgs };
enum CompareArg { kCompareAddress, kCompareArgs };
enum ResetArg { kResetKeyword, kResetArgs };

// Changes only the unit's record. Without a keyword the feature is cleared; an unknown keyword
// leaves the active one as it was.
CommandResult cmd_activate(CommandContext& ctx) {
    records::UnitRecord& unit = ctx.unit->record;
    const interp::ParsedArg* arg = ctx.arg(kFeatureKeyword);
    if (!interp::given(arg)) {
        unit.feature = 0;
        interp::info_print(ctx.interp, "Features Deactivated for Port %X Unit %X\n", unit.port, unit.unit);
        return CommandResult::kDone;
    }
    const FeatureKeyword* row = records::keyword_lookup(arg->text, kFeatureKeywords);
    if (!row) return invalid_keyword(ctx, arg);
    // The unit already holds its compare address: nothing goes to it.
    unit.feature = row->feature;
    interp::info_print(ctx.interp, "%s Feature Activated for Port %X Unit %X\n", records::feature_name(unit.feature),
                       unit.port, unit.unit);
    return CommandResult::kDone;
}

CommandResult cmd_compare(CommandContext& ctx) {
    records::UnitRecord& unit = ctx.unit->record;
    const interp::ParsedArg* arg = &ctx.named(kCompareAddress);
    const int32_t address = static_cast<int32_t>(arg->value);
    if (address < 0 || static_cast<uint32_t>(address) >= unit.device_size) {
        interp::command_error(ctx.interp, arg->text, "INVALID COMPARE ADDRESS\a\n");
        return CommandResult::kFailed;
    }
    unit.compare_address = static_cast<uint16_t>(address);
    unit.feature = records::kCompare;
    ctx.driver.load_compare_address(ctx.unit->open.Handle, unit.compare_address);
    interp::info_print(ctx.interp, "Compare Address set to %04X, COMPARE Feature Activated\n", unit.compare_address);
    return CommandResult::kDone;
}

// Clears the records of all slots, configured or not, and sends nothing to the units. The compare
// addresses stay, so A can activate COMPARE again without a new address.
CommandResult cmd_features_off(CommandContext& ctx) {
    for (records::UnitSlot& slot : ctx.units) slot.record.feature = 0;
    interp::info_print(ctx.interp, "All Features Deactivated for All Units\n");
    return CommandResult::kDone;
}

CommandResult cmd_reset(CommandContext& ctx) {
    records::UnitRecord& unit = ctx.unit->record;
    driver::UnitHandle* handle = ctx.unit->open.Handle;
    const interp::ParsedArg* arg = ctx.arg(kResetKeyword);
    if (!interp::given(arg)) {
        units::pulse_reset(ctx);
        return CommandResult::kDone;
    }
    const LevelKeyword* row = records::keyword_lookup(arg->text, kLevelKeywords);
    if (!row) return invalid_keyword(ctx, arg);
    unit.reset_level = row->level;
    ctx.driver.set_reset_level(handle, unit.reset_level);
    interp::info_print(ctx.interp, "Reset Line Set %s\n", units::level_name(unit.reset_level));
    console::delay_ms(ctx.console, 100);
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kActivateCommand{'A', true, cmd_activate, "k",
    "A<feature>      activate compare (C), trigger (T) or snap (S); A alone: off"};
static_assert(interp::spec_positions(kActivateCommand.spec) == kFeatureArgs);
constexpr interp::CommandDescriptor kCompareCommand{'C', true, cmd_compare, "V",
    "C<address>      set the compare address and activate compare"};
static_assert(interp::spec_positions(kCompareCommand.spec) == kCompareArgs);
constexpr interp::CommandDescriptor kFeaturesOffCommand{'Z', false, cmd_features_off, "",
    "Z               switch the features of all units off"};
constexpr interp::CommandDescriptor kResetCommand{'R', true, cmd_reset, "k",
    "R               pulse the target's reset line; RH, RL set its level"};
static_assert(interp::spec_positions(kResetCommand.spec) == kResetArgs);

}  // namespace zv::features
