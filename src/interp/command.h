// The calling convention shared by every command handler: one context that
// holds everything a command may work on, and the result it reports.
#pragma once

#include <cstdint>

#include "driver/unit_memory.h"
#include "interp/folder_states.h"
#include "settings/unit_records.h"

namespace zv::console {
struct Console;
}
namespace zv::driver {
class Driver;
}

namespace zv::interp {

struct Interpreter;
struct ParsedArg;

enum class CommandResult : uint16_t {
    kDone = 0,          // go on with the rest of the line
    kLineConsumed = 1,  // drop the rest of the line
    kFailed = 2,        // drop the line, close command files
    kQuitAsk = 3,       // quit, ask before saving
    kQuitSave = 4,      // quit, save without asking
    kQuitNoSave = 5,    // quit, do not save
};

// What a command works on, made afresh by the session for each command it
// runs.
struct CommandContext {
    // The current unit's slot; null while the current port and unit have
    // no declared type.
    settings::UnitSlot* unit;
    settings::ConfigHeader& header;
    settings::UnitSlots& units;
    uint16_t command_number;   // counts every command run, from 0
    const char* rest_of_line;  // right after the command letter
    FolderStates& states;      // what each command folder keeps between commands

    driver::Driver& driver;
    console::Console& console;
    Interpreter& interp;  // arguments, command sources, error report

    // The parsed argument at position n, or nullptr past the last one. Only
    // a repeated position (a spec's `*`) can lie past the last one after a
    // successful parse; interp::given() takes the null as not typed.
    const ParsedArg* arg(int n) const;
    // A position the command's spec names (n below spec_positions): a
    // successful parse fills every one of them, an omitted one as kAbsent,
    // so there is always an argument; past the table it reads as absent.
    const ParsedArg& named(int n) const;

    // The current unit's memory; only while it has a declared type.
    driver::UnitMemory memory() const { return {driver, unit->open.Handle, unit->record.device_size}; }
};

using CommandHandler = CommandResult (*)(CommandContext& ctx);

// One command's contract, defined by the folder that owns the command,
// beside its handler; the program's command table lists these rows and is
// the one source for the command loop, the tests and the help file test.
struct CommandDescriptor {
    char letter;      // upper case, or a sign
    bool needs_type;  // refused while the current unit has no declared type
    CommandHandler handler;
    const char* spec;     // upper case required, lower case optional, * repeats the one before
    const char* summary;  // its line in zv --help: the form in 16 columns, then what it does
};

// How many argument positions a spec names; a repeated one counts once, as
// the first of its run. A handler's named positions end at this count.
constexpr int spec_positions(const char* spec) {
    int n = 0;
    for (; *spec != 0; ++spec)
        if (*spec != '*') ++n;
    return n;
}

}  // namespace zv::interp
