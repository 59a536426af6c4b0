// The program's session on a fake terminal and clock, the simulated port
// and switched-off locks, for tests that run the program's pieces without
// the program: each test makes its own, nothing is shared between tests.
#pragma once

#include <cstdio>
#include <string>

#include "driver/port_access/simulated.h"
#include "interp/args.h"
#include "interp/command.h"
#include "main/session.h"
#include "platform/lock_state.h"
#include "settings/unit_records.h"
#include "support/fake_terminal.h"

namespace zv::test_support {

// The lock states a session's driver reads: none on, unless a test points
// `to` at its own.
struct TestLocks final : platform::LockState {
    uint8_t read() override { return to ? to->read() : 0; }
    void switch_off(uint8_t bits) override {
        if (to) to->switch_off(bits);
    }
    platform::LockState* to = nullptr;
};

// What a test session runs on, made before the session that uses it.
struct TestParts {
    FakeTerminal term;
    FakeClock clock;
    driver::port_access::SimulatedAccess sim;
    TestLocks locks;
};

struct TestSession : TestParts, app::Session {
    TestSession() : app::Session(term, clock, sim, locks, &sim.store_faults()) {}
    // Drives units through `access` instead of the simulated port, e.g. to
    // watch the register traffic.
    explicit TestSession(driver::port_access::PortAccess& access)
        : app::Session(term, clock, access, locks, &sim.store_faults()) {}

    std::string line;

    const interp::ParsedArg* arg(int n) const { return interp::arg(interp.args, n); }

    // Parses `arguments` (the text after the command letter of a line
    // "X<arguments>") by `spec`; nullptr after the parser's error report.
    const char* parse(const std::string& arguments, const char* spec) {
        line = "X" + arguments;
        return interp::parse_arguments(interp, line.c_str(), line.c_str() + 1, spec);
    }

    // The context of a command on the current unit `unit` (or none) whose
    // arguments were parsed last; each takes the next command number, as
    // in the command loop.
    interp::CommandContext context(settings::UnitSlot* unit = nullptr) {
        config.current = unit;
        return app::make_context(*this, line.empty() ? "" : line.c_str() + 1);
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

// The progress lines of a whole 64 KB written in 8 KB pieces on a terminal
// whose clock moves 100 ms at each reading: a piece reads it 15 times
// (every 1 KB written or read back, and at its end), so the line shows at
// the third reading and is redrawn at every third after it.
inline std::string piece_progress(const char* verb) {
    std::string lines;
    for (unsigned piece = 0; piece < 0x10000; piece += 0x2000) {
        for (unsigned at : {0x600u, 0xC00u, 0x1400u, 0x1A00u, 0x2000u}) {
            char line[40];
            std::snprintf(line, sizeof line, "\r%s %X of 10000 bytes", verb, piece + at);
            lines += line;
        }
    }
    return lines;
}

}  // namespace zv::test_support
