#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "console/console.h"
#include "driver/port_access/from_environment.h"
#include "driver/port_access/trace.h"
#include "main/options.h"
#include "main/session.h"
#include "main/startup.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/keys.h"
#include "platform/lock_state.h"
#include "platform/posix_terminal.h"
#include "units/open_unit.h"

namespace {

namespace port_access = zv::driver::port_access;

// Start-up lines go to standard error, so that standard output holds the
// program's screen alone.
void tell(const std::string& line) {
    // An empty line prints nothing, so callers can pass on a notice without testing it first.
    if (!line.empty()) std::fprintf(stderr, "zv: %s\n", line.c_str());
}

// A trace whose reader makes no room holds up the register access being
// traced; Ctrl-C there gives up the trace, and the command goes on without
// it. In scripted mode that is a Ctrl-C the script has next; once the
// script has ended, or has some other key next, no Ctrl-C can come, and a
// reader that takes nothing for a while is given up.
zv::platform::WaitVerdict trace_wait(zv::console::Console& con) {
    if (zv::console::quiet_cancel(con)) return zv::platform::WaitVerdict::kGiveUp;
    if (con.terminal.keys_scripted() && (zv::console::input_ended(con) || zv::console::peek_scripted(con) != 0))
        return zv::platform::WaitVerdict::kUnattended;
    return zv::platform::WaitVerdict::kGoOn;
}

}  // namespace

int main(int argc, char** argv) {
    zv::app::Options options = zv::app::read_options(argc, argv);
    switch (options.action) {
        case zv::app::OptionAction::kHelp: std::fputs(zv::app::usage_text().c_str(), stdout); return 0;
        case zv::app::OptionAction::kUnknown:
            tell("unknown option '" + options.unknown + "'");
            std::fputs(zv::app::kUsageHint, stderr);
            return 2;
        case zv::app::OptionAction::kVersion: {
            const port_access::Backend backend = port_access::backend_from_environment();
            if (backend == port_access::Backend::kUnknown) {
                tell(port_access::backend_error());
                return 2;
            }
            std::printf("zv 2.9\n%s\n", port_access::backend_description(backend));
            return 0;
        }
        case zv::app::OptionAction::kRun: break;
    }

    // Settings that cannot be used stop the run before anything is shown,
    // read or saved.
    port_access::PortSetup port = port_access::from_environment();
    if (!port.access) {
        tell(port.error);
        return 2;
    }
    for (const std::string& notice : port.notices) tell(notice);
    tell(zv::units::delay_override_notice());
    tell(zv::platform::escape_wait_notice(zv::platform::get_env("ESCDELAY")));

    zv::platform::PosixTerminal terminal;
    zv::platform::MonotonicClock clock;
    std::unique_ptr<zv::platform::LockState> locks = zv::platform::lock_state_from_environment();
    // The session goes before the port backend it drives.
    auto session = std::make_unique<zv::app::Session>(terminal, clock, *port.access, *locks, port.faults);
    if (port.trace) port.trace->set_wait_poll([&con = session->console] { return trace_wait(con); });
    int status = zv::app::run(*session, argc > 0 ? argv[0] : nullptr, std::move(options.words));
    // The console has been given back: the last lines get the wait of an
    // unattended run.
    if (port.trace) port.trace->set_wait_poll(nullptr);
    session.reset();
    return status;
}
