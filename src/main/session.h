// Everything one run of the program holds: its console (with the function
// keys and the history), the interpreter (arguments, command sources, line
// buffer), the settings and the unit driver. main makes one; a test makes a
// fresh one.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "driver/driver.h"
#include "interp/interpreter.h"
#include "memcmd/memory_state.h"
#include "session_commands/utility_state.h"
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
    // What the memory commands and the help viewer and shell keep between
    // their commands.
    memcmd::MemoryState memory_state;
    session_commands::UtilityState utility_state;
    uint16_t command_number = 0;
    // Whether the exit status tells a run with a failed command from a good
    // one (ZVSTATUS), and whether one failed.
    bool status_tells_failure = false;
    bool any_command_failed = false;
};

}  // namespace zv::app
