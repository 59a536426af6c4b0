#include "features/features_off_command.h"

#include "interp/info_print.h"

namespace zv::features {

using interp::CommandContext;
using interp::CommandResult;

namespace {

CommandResult cmd_features_off(CommandContext& ctx) {
    for (settings::UnitSlot& slot : ctx.units) slot.record.feature = 0;
    interp::info_print(ctx.interp, "All Features Deactivated for All Units\n");
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kFeaturesOffCommand{'Z', false, cmd_features_off, "",
                                                        "Z               switch the features of all units off"};

}  // namespace zv::features
