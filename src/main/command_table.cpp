#include "main/command_table.h"

#include "features/activate_command.h"
#include "features/compare_command.h"
#include "features/features_off_command.h"
#include "features/monitor_command.h"
#include "features/reset_command.h"
#include "load/build_command.h"
#include "load/load_command.h"
#include "load/verify_command.h"
#include "memcmd/checksum_command.h"
#include "memcmd/dump_command.h"
#include "memcmd/edit_command.h"
#include "memcmd/fill_command.h"
#include "memcmd/write_command.h"
#include "units/list_units_command.h"
#include "units/port_command.h"
#include "units/type_command.h"
#include "units/unit_command.h"
#include "util/calculator_command.h"
#include "util/command_file_command.h"
#include "util/function_key_command.h"
#include "util/help_command.h"
#include "util/quit_command.h"
#include "util/shell_command.h"

namespace zv::app {

namespace {

// The letter and the file of each row beside it. The order is the help
// file's command list, which zv --help follows too.
constexpr const interp::CommandDescriptor* kCommands[] = {
    &units::kPortCommand,            // P  src/units/port_command.cpp
    &units::kUnitCommand,            // U  src/units/unit_command.cpp
    &units::kTypeCommand,            // T  src/units/type_command.cpp
    &memcmd::kFillCommand,           // F  src/memcmd/fill_command.cpp
    &load::kLoadCommand,             // L  src/load/load_command.cpp
    &memcmd::kDumpCommand,           // D  src/memcmd/dump_command.cpp
    &memcmd::kChecksumCommand,       // S  src/memcmd/checksum_command.cpp
    &memcmd::kEditCommand,           // E  src/memcmd/edit_command.cpp
    &util::kCommandFileCommand,      // @  src/util/command_file_command.cpp
    &memcmd::kWriteCommand,          // W  src/memcmd/write_command.cpp
    &units::kListUnitsCommand,       // ?  src/units/list_units_command.cpp
    &util::kHelpCommand,             // H  src/util/help_command.cpp
    &util::kShellCommand,            // !  src/util/shell_command.cpp
    &features::kResetCommand,        // R  src/features/reset_command.cpp
    &features::kCompareCommand,      // C  src/features/compare_command.cpp
    &features::kActivateCommand,     // A  src/features/activate_command.cpp
    &features::kMonitorCommand,      // M  src/features/monitor_command.cpp
    &util::kQuitCommand,             // Q  src/util/quit_command.cpp
    &util::kFunctionKeysCommand,     // K  src/util/function_key_command.cpp
    &features::kFeaturesOffCommand,  // Z  src/features/features_off_command.cpp
    &util::kCalculatorCommand,       // =  src/util/calculator_command.cpp
    &load::kBuildCommand,            // B  src/load/build_command.cpp
    &load::kVerifyCommand,           // V  src/load/verify_command.cpp
};

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const interp::CommandDescriptor* const> all_commands() { return kCommands; }

const interp::CommandDescriptor* find_command(char letter) {
    // The match is exact and the first row wins: a second row with the same letter would never be
    // reached.
    for (const interp::CommandDescriptor* c : kCommands)
        if (c->letter == letter) return c;
    return nullptr;
}

}  // namespace zv::app
