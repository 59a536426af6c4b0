#include "main/command_table.h"

#include "console/function_keys.h"
#include "interp/calculator.h"
#include "interp/sources.h"
#include "units/listing.h"
#include "units/selection.h"

namespace zv::app {

namespace {

using namespace zv::interp;

// Commands whose work is still to come take their arguments and do nothing.
CommandResult not_yet(units::UnitRecord*, units::OpenUnit*, units::ConfigHeader&, uint16_t,
                      units::UnitTable&, units::OpenUnitTable&, const char*) {
    return kDone;
}

const Command kCommands[] = {
    {'P', 0, units::cmd_port, "V"},
    {'U', 0, units::cmd_unit, "V"},
    {'T', 0, units::cmd_type, "k"},
    {'F', 1, not_yet, "Vvv"},
    {'L', 1, not_yet, "fvvvv"},
    {'D', 1, not_yet, "vvv"},
    {'S', 1, not_yet, "vv"},
    {'E', 1, not_yet, "vd*"},
    {'@', 0, cmd_command_file, "Fk"},
    {'W', 1, not_yet, "Fvvk"},
    {'?', 0, units::cmd_list_units, "k"},
    {'H', 0, not_yet, "k"},
    {'!', 0, not_yet, "f"},
    {'R', 1, not_yet, "k"},
    {'C', 1, not_yet, "V"},
    {'A', 1, not_yet, "k"},
    {'M', 0, not_yet, "k"},
    {'Q', 0, cmd_quit, "k"},
    {'K', 0, console::cmd_function_keys, "ks"},
    {'Z', 0, not_yet, ""},
    {'=', 0, cmd_calculator, "Vv*"},
};

}  // namespace

const Command* find_command(char letter) {
    for (const Command& c : kCommands)
        if (c.letter == letter) return &c;
    return nullptr;
}

}  // namespace zv::app
