// Everything one run of the program holds: its console (with the function
// keys and the history), the interpreter (arguments, command sources, line
// buffer), the settings, the unit driver and what the command folders keep.
// main makes one; a test, a fuzz run and a benchmark make a fresh one on
// their own terminal, clock and port.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "driver/driver.h"
#include "interp/command.h"
#include "interp/folder_states.h"
#include "interp/interpreter.h"
#include "units/config.h"

namespace zv::app {

struct Session {
    Session(platform::Terminal& terminal, platform::Clock& clock, driver::port_access::PortAccess& port,
            platform::LockState& locks, driver::port_access::StoreFaults* faults = nullptr)
        : console(terminal, clock), interp(console), driver(port, locks, faults) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    console::Console console;
    interp::Interpreter interp;
    units::Config config;
    driver::Driver driver;
    // What the memory commands, the help viewer, the shell and any other
    // folder keep between their commands, each folder's its own.
    interp::FolderStates states;
    uint16_t command_number = 0;
    // Whether the exit status tells a run with a failed command from a good
    // one (ZVSTATUS), and whether one failed.
    bool status_tells_failure = false;
    bool any_command_failed = false;
};

// The context of the next command: the current unit, the settings, the
// folders' states, the driver, console and interpreter, with the next
// command number and the text after the command letter. The command loop,
// the tests, the fuzz targets and the benchmarks all make theirs here.
inline interp::CommandContext make_context(Session& session, const char* rest_of_line) {
    return interp::CommandContext{.unit = session.config.current,
                                  .header = session.config.header,
                                  .units = session.config.units,
                                  .command_number = session.command_number++,
                                  .rest_of_line = rest_of_line,
                                  .states = session.states,
                                  .driver = session.driver,
                                  .console = session.console,
                                  .interp = session.interp};
}

}  // namespace zv::app
