// Builds the program's port access from the environment:
//   ZVIO     "sim" (the default) or "parport"
//   ZVSIM    faults of the simulated units (see SimulatedAccess::add_faults)
//   ZVTRACE  a file every register access is appended to
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/port_access/port_access.h"

namespace zv::driver::port_access {

struct PortSetup {
    std::unique_ptr<PortAccess> access;
    // The simulated units' faulty bytes, inside `access`; null for real ports.
    StoreFaults* faults = nullptr;
};

// Never fails: a value it cannot use is replaced by a safe default, and a
// line saying so (no trailing newline) is appended to warnings for the caller
// to show.
PortSetup from_environment(std::vector<std::string>& warnings);

}  // namespace zv::driver::port_access
