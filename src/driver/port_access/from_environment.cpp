#include "driver/port_access/from_environment.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "driver/port_access/parport.h"
#include "driver/port_access/simulated.h"
#include "driver/port_access/trace.h"
#include "platform/environment.h"

namespace zv::driver::port_access {

namespace {

// Opened without waiting: a FIFO that no process reads would hold the start
// for good (it fails with ENXIO instead). Once open, writes wait for a slow
// reader as on any pipe. Null with errno set when it cannot be opened.
std::FILE* open_trace(const char* name) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ? nullptr : fdopen(fd, "a");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

PortSetup from_environment(std::vector<std::string>& warnings) {
    const char* io = platform::get_env("ZVIO");
    const char* sim_text = platform::get_env("ZVSIM");
    const char* trace_name = platform::get_env("ZVTRACE");

    std::unique_ptr<PortAccess> access;
    StoreFaults* faults = nullptr;
    if (io && strcasecmp(io, "parport") == 0) {
        access = std::make_unique<ParportAccess>(linux_ppdev_system());
        if (sim_text && *sim_text)
            warnings.push_back("ZVSIM is ignored: ZVIO=parport drives the real parallel ports");
    } else {
        if (io && *io && strcasecmp(io, "sim") != 0)
            warnings.push_back("ZVIO=" + std::string(io) +
                               " is not known (use sim or parport); using the simulated units");
        auto sim = std::make_unique<SimulatedAccess>();
        if (sim_text) {
            const std::vector<std::string> bad = sim->add_faults(sim_text);
            if (!bad.empty()) {
                std::string line = "ZVSIM: ignoring";
                for (std::size_t i = 0; i < bad.size(); ++i)
                    line += (i ? ", \"" : " \"") + bad[i] + "\"";
                line += " (entries are stuck@PxUy:ADDR, flaky@PxUy:ADDR:N, noport@P or busy@P,"
                        " numbers in hexadecimal)";
                warnings.push_back(line);
            }
        }
        faults = &sim->store_faults();
        access = std::move(sim);
    }

    if (trace_name && *trace_name) {
        std::FILE* file = open_trace(trace_name);
        if (file)
            access = std::make_unique<TraceAccess>(std::move(access), file, trace_name);
        else
            warnings.push_back("ZVTRACE: cannot open " + std::string(trace_name) + " for appending (" +
                               std::strerror(errno) + "); no trace is written");
    }
    return PortSetup{std::move(access), faults};
}

}  // namespace zv::driver::port_access
