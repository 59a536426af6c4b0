#include "features/activate_command.h"

#include <cstdint>

#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/info_print.h"
#include "settings/features.h"

namespace zv::features {

using interp::CommandContext;
using interp::CommandResult;

namespace {

struct FeatureKeyword {
    const char* name;
    uint8_t feature;
};
constexpr FeatureKeyword kFeatureKeywords[] = {{"C", settings::kCompare},
                                               {"T", settings::kTrigger},
                                               {"S", settings::kSnap}};

enum FeatureArg { kFeatureKeyword, kFeatureArgs };

CommandResult cmd_activate(CommandContext& ctx) {
    settings::UnitRecord& unit = ctx.unit->record;
    const interp::ParsedArg& arg = ctx.named(kFeatureKeyword);
    if (arg.kind == interp::kAbsent) {
        unit.feature = 0;
        interp::info_print(ctx.interp, "Features Deactivated for Port %X Unit %X\n", unit.port, unit.unit);
        return CommandResult::kDone;
    }
    const FeatureKeyword* row = interp::find_keyword(ctx.interp, arg.text, kFeatureKeywords);
    if (!row) return CommandResult::kFailed;
    // The unit already holds its compare address: nothing goes to it.
    unit.feature = row->feature;
    interp::info_print(ctx.interp, "%s Feature Activated for Port %X Unit %X\n", settings::feature_name(unit.feature),
                       unit.port, unit.unit);
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kActivateCommand{
    'A', true, cmd_activate, "k", "A<feature>      activate compare (C), trigger (T) or snap (S); A alone: off"};
static_assert(interp::spec_positions(kActivateCommand.spec) == kFeatureArgs);

}  // namespace zv::features
