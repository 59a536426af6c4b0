// A fresh console, interpreter, simulated driver and unit tables for tests
// that run the program's pieces without the program: each test makes its
// own, nothing is shared between tests.
#pragma once

#include <string>

#include "console/console.h"
#include "driver/driver.h"
#include "driver/port_access/simulated.h"
#include "interp/args.h"
#include "interp/command.h"
#include "interp/interpreter.h"
#include "memcmd/memory_state.h"
#include "platform/lock_state.h"
#include "records/unit_records.h"
#include "support/fake_terminal.h"
#include "util/utility_state.h"

namespace zv::testing {

struct TestSession {
    TestSession() = default;
    // Drives units through `access` instead of the simulated port, e.g. to
    // watch the register traffic.
    explicit TestSession(driver::port_access::PortAccess& access) : driver{access, locks, &sim.store_faults()} {}

    FakeTerminal term;
    FakeClock clock;
    console::Console con{term, clock};
    interp::Interpreter interp{con};
    driver::port_access::SimulatedAccess sim;
    platform::NoLockState locks;
    driver::Driver driver{sim, locks, &sim.store_faults()};
    records::ConfigHeader header;
    records::UnitTable units{};
    records::OpenUnitTable states{};
    memcmd::MemoryState memory_state;
    util::UtilityState utility_state;
    uint16_t command_number = 0;  // each run takes the next, as in the command loop
    std::string line;

    const interp::ParsedArg* arg(int n) const { return interp::arg(interp.args, n); }

    // Parses `arguments` (the text after the command letter of a line
    // "X<arguments>") by `spec`; nullptr after the parser's error report.
    const char* parse(const std::string& arguments, const char* spec) {
        line = "X" + arguments;
        return interp::parse_arguments(interp, line.c_str(), line.c_str() + 1, spec);
    }

    // Parses the arguments by the command's own spec and runs its handler
    // on the current unit `record` (or none); `kParseFailed` when the
    // arguments were refused.
    static constexpr int kParseFailed = -1;
    int run(const interp::CommandDescriptor& command, const std::string& arguments,
            records::UnitRecord* record = nullptr) {
        if (parse(arguments, command.spec) == nullptr) return kParseFailed;
        records::OpenUnit* state =
            record ? &states[static_cast<std::size_t>(record - units.data())] : nullptr;
        interp::CommandContext ctx{.record = record,
                                   .state = state,
                                   .header = header,
                                   .command_number = command_number++,
                                   .units = units,
                                   .states = states,
                                   .rest_of_line = line.c_str() + 1,
                                   .line = line.c_str(),
                                   .memory_state = memory_state,
                                   .utility_state = utility_state,
                                   .driver = driver,
                                   .console = con,
                                   .interp = interp};
        return static_cast<int>(command.handler(ctx));
    }
};

}  // namespace zv::testing
