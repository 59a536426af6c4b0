// Builds the program's port access from the environment:
//   ZVIO     "sim" or "parport"; unset or empty: simulated, with a notice
//   ZVSIM    faults of the simulated units (see SimulatedAccess::add_faults)
//   ZVTRACE  a file every register access is appended to
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/port_access/port_access.h"

namespace zv::driver::port_access {

class TraceAccess;

enum class Backend {
    kSimulatedByDefault,  // ZVIO unset or empty
    kSimulated,           // ZVIO=sim
    kParport,             // ZVIO=parport
    kUnknown,
};

// The backend ZVIO asks for.
Backend backend_from_environment();

// The line that refuses an unknown ZVIO; empty for the others.
std::string backend_error();

// One line naming the backend, for --version.
const char* backend_description(Backend backend);

struct PortSetup {
    // Null when `error` says why the run cannot go on.
    std::unique_ptr<PortAccess> access;
    // The simulated units' faulty bytes, inside `access`; null for real ports.
    StoreFaults* faults = nullptr;
    // The trace ZVTRACE asked for, inside `access`; null without one.
    TraceAccess* trace = nullptr;
    // One line (no trailing newline): a value that must not be guessed at,
    // since a run on the wrong units, or without the faults asked for,
    // would report success that means nothing.
    std::string error;
    // Lines worth telling that do not stop the run.
    std::vector<std::string> notices;
};

PortSetup from_environment();

}  // namespace zv::driver::port_access
