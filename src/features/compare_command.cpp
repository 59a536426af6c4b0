#include "features/compare_command.h"

#include <cstdint>

#include "driver/driver.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/info_print.h"
#include "settings/features.h"

namespace zv::features {

using interp::CommandContext;
using interp::CommandResult;

namespace {

enum CompareArg { kCompareAddress, kCompareArgs };

CommandResult cmd_compare(CommandContext& ctx) {
    settings::UnitRecord& unit = ctx.unit->record;
    const interp::ParsedArg& arg = ctx.named(kCompareAddress);
    const int32_t address = static_cast<int32_t>(arg.value);
    if (address < 0 || static_cast<uint32_t>(address) >= unit.device_size) {
        interp::command_error(ctx.interp, arg.text, "INVALID COMPARE ADDRESS\a\n");
        return CommandResult::kFailed;
    }
    unit.compare_address = static_cast<uint16_t>(address);
    unit.feature = settings::kCompare;
    ctx.driver.load_compare_address(ctx.unit->open.Handle, unit.compare_address);
    interp::info_print(ctx.interp, "Compare Address set to %04X, COMPARE Feature Activated\n", unit.compare_address);
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kCompareCommand{'C', true, cmd_compare, "V",
                                                    "C<address>      set the compare address and activate compare"};
static_assert(interp::spec_positions(kCompareCommand.spec) == kCompareArgs);

}  // namespace zv::features
