#include "main/command_table.h"

#include "features/feature_commands.h"
#include "interp/calculator.h"
#include "interp/sources.h"
#include "load/build_loop.h"
#include "load/load_command.h"
#include "load/verify_command.h"
#include "memcmd/memory_commands.h"
#include "units/listing.h"
#include "units/selection.h"
#include "util/function_key_command.h"
#include "util/help_command.h"
#include "util/shell_command.h"

namespace zv::app {

namespace {

constexpr const interp::CommandDescriptor* kCommands[] = {
    &units::kPortCommand,
    &units::kUnitCommand,
    &units::kTypeCommand,
    &memcmd::kFillCommand,
    &load::kLoadCommand,
    &memcmd::kDumpCommand,
    &memcmd::kChecksumCommand,
    &memcmd::kEditCommand,
    &interp::kCommandFileCommand,
    &memcmd::kWriteCommand,
    &units::kListUnitsCommand,
    &util::kHelpCommand,
    &util::kShellCommand,
    &features::kResetCommand,
    &features::kCompareCommand,
    &features::kActivateCommand,
    &features::kMonitorCommand,
    &interp::kQuitCommand,
    &util::kFunctionKeysCommand,
    &features::kFeaturesOffCommand,
    &interp::kCalculatorCommand,
    &load::kBuildCommand,
    &load::kVerifyCommand,
};

}  // namespace

std::span<const interp::CommandDescriptor* const> all_commands() { return kCommands; }

const interp::CommandDescriptor* find_command(char letter) {
    for (const interp::CommandDescriptor* c : kCommands)
        if (c->letter == letter) return c;
    return nullptr;
}

}  // namespace zv::app
