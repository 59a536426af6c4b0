// A fresh console, interpreter, simulated driver and unit slots for tests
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
#include "settings/unit_records.h"
#include "units/config.h"
#include "support/fake_terminal.h"
#include "session_commands/utility_state.h"

namespace zv::testing {

// The lock states a session's driver reads: none on, unless a test points
// `to` at its own.
struct TestLocks final : platform::LockState {
    uint8_t read() override { return to ? to->read() : 0; }
    void switch_off(uint8_t bits) override {
        if (to) to->switch_off(bits);
    }
    platform::LockState* to = nullptr;
};

struct TestSession {
    TestSession() = default;
    // Drives units through `access` instead of the simulated port, e.g. to
    // watch the register traffic.
    explicit TestSession(driver::port_access::PortAccess& access) : driver{access, locks, &sim.store_faults()} {}

    // Named as the program's session names them, for interp::make_context.
    FakeTerminal term;
    FakeClock clock;
    console::Console console{term, clock};
    interp::Interpreter interp{console};
    driver::port_access::SimulatedAccess sim;
    TestLocks locks;
    driver::Driver driver{sim, locks, &sim.store_faults()};
    units::Config config;
    settings::ConfigHeader& header = config.header;
    settings::UnitSlots& units = config.units;
    memcmd::MemoryState memory_state;
    session_commands::UtilityState utility_state;
    uint16_t command_number = 0;  // each run takes the next, as in the command loop
    std::string line;

    const interp::ParsedArg* arg(int n) const { return interp::arg(interp.args, n); }

    // Parses `arguments` (the text after the command letter of a line
    // "X<arguments>") by `spec`; nullptr after the parser's error report.
    const char* parse(const std::string& arguments, const char* spec) {
        line = "X" + arguments;
        return interp::parse_arguments(interp, line.c_str(), line.c_str() + 1, spec);
    }

    // The context of a command on the current unit `unit` (or none) whose
    // arguments were parsed last.
    interp::CommandContext context(settings::UnitSlot* unit = nullptr) {
        config.current = unit;
        return interp::make_context(*this, line.empty() ? "" : line.c_str() + 1);
    }

    // Parses the arguments by the command's own spec and runs its handler
    // on the current unit `unit` (or none); `kParseFailed` when the
    // arguments were refused.
    static constexpr int kParseFailed = -1;
    int run(const interp::CommandDescriptor& command, const std::string& arguments,
            settings::UnitSlot* unit = nullptr) {
        if (parse(arguments, command.spec) == nullptr) return kParseFailed;
        interp::CommandContext ctx = context(unit);
        return static_cast<int>(command.handler(ctx));
    }
};

}  // namespace zv::testing
