#include "main/command_table.h"

#include "features/feature_commands.h"
#include "interp/calculator.h"
#include "interp/sources.h"
#include "load/build_loop.h"
#include "load/load_command.h"
#include "memcmd/memory_commands.h"
#include "units/listing.h"
#include "units/selection.h"
#include "util/function_key_command.h"
#include "util/help_command.h"
#include "util/shell_command.h"

namespace zv::app {

namespace {

const Command kCommands[] = {
    {'P', 0, units::cmd_port, "V"},
    {'U', 0, units::cmd_unit, "V"},
    {'T', 0, units::cmd_type, "k"},
    {'F', 1, memcmd::cmd_fill, "Vvv"},
    {'L', 1, load::cmd_load, "fvvvv"},
    {'D', 1, memcmd::cmd_dump, "vvv"},
    {'S', 1, memcmd::cmd_checksum, "vv"},
    {'E', 1, memcmd::cmd_edit, "vd*"},
    {'@', 0, interp::cmd_command_file, "Fk"},
    {'W', 1, memcmd::cmd_write, "Fvvk"},
    {'?', 0, units::cmd_list_units, "k"},
    {'H', 0, util::cmd_help, "k"},
    // The shell gets the rest of the line as typed: its first word is read
    // as a word, quotes and all, only to tell a command from ! alone.
    {'!', 0, util::cmd_shell, "k"},
    {'R', 1, features::cmd_reset, "k"},
    {'C', 1, features::cmd_compare, "V"},
    {'A', 1, features::cmd_activate, "k"},
    {'M', 0, features::cmd_monitor, "k"},
    {'Q', 0, interp::cmd_quit, "k"},
    {'K', 0, util::cmd_function_keys, "ks"},
    {'Z', 0, features::cmd_features_off, ""},
    {'=', 0, interp::cmd_calculator, "Vv*"},
    {load::kBuildCommand.letter, load::kBuildCommand.needs_type, load::kBuildCommand.handler, load::kBuildCommand.spec},
};

}  // namespace

const Command* find_command(char letter) {
    for (const Command& c : kCommands)
        if (c.letter == letter) return &c;
    return nullptr;
}

}  // namespace zv::app
