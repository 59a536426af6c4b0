#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/port_access/from_environment.h"
#include "main/session.h"
#include "main/startup.h"
#include "platform/clock.h"
#include "platform/lock_state.h"
#include "platform/posix_terminal.h"

namespace {

const char kUsage[] =
    "Usage: zv [/n] [command ...]\n"
    "Interactive control program for EPROM emulator units.\n"
    "\n"
    "  /n           start without reading ZARVO.CFG\n"
    "  command ...  a command line run after the ZARVO environment text\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "Type h at the prompt for help on the commands, q to quit.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("zv 2.9");
        return 0;
    }
    zv::platform::PosixTerminal terminal;
    zv::platform::MonotonicClock clock;
    std::unique_ptr<zv::platform::LockState> locks = zv::platform::lock_state_from_environment();
    std::vector<std::string> warnings;
    zv::driver::port_access::PortSetup port = zv::driver::port_access::from_environment(warnings);
    // The session goes before the port backend it drives.
    auto session = std::make_unique<zv::app::Session>(terminal, clock, *port.access, *locks, port.faults);
    int status = zv::app::run(*session, argc, argv, warnings);
    session.reset();
    return status;
}
