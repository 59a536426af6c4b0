#include "driver/port_access/from_environment.h"

#include <strings.h>

#include "driver/port_access/parport.h"
#include "driver/port_access/simulated.h"
#include "driver/port_access/trace.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace zv::driver::port_access {

Backend backend_from_environment() {
    const char* io = platform::get_env("ZVIO");
    if (!io || !*io) return Backend::kSimulatedByDefault;
    if (strcasecmp(io, "sim") == 0) return Backend::kSimulated;
    if (strcasecmp(io, "parport") == 0) return Backend::kParport;
    return Backend::kUnknown;
}

std::string backend_error() {
    if (backend_from_environment() != Backend::kUnknown) return {};
    return "ZVIO=" + std::string(platform::get_env("ZVIO")) + " is not known; use sim or parport";
}

const char* backend_description(Backend backend) {
    switch (backend) {
        case Backend::kSimulatedByDefault: return "Port access: simulated units (ZVIO=parport drives real ones)";
        case Backend::kSimulated: return "Port access: simulated units (ZVIO=sim)";
        case Backend::kParport: return "Port access: parallel ports through Linux ppdev (ZVIO=parport)";
        case Backend::kUnknown: break;
    }
    return "Port access: unknown";
}

PortSetup from_environment() {
    const Backend backend = backend_from_environment();
    const char* sim_text = platform::get_env("ZVSIM");
    const char* trace_name = platform::get_env("ZVTRACE");

    PortSetup setup;
    std::unique_ptr<PortAccess> access;
    if (backend == Backend::kUnknown) {
        setup.error = backend_error();
        return setup;
    }
    if (backend == Backend::kParport) {
        access = std::make_unique<ParportAccess>(linux_ppdev_system());
        if (sim_text && *sim_text)
            setup.notices.push_back("ZVSIM is ignored: ZVIO=parport drives the real parallel ports");
    } else {
        auto sim = std::make_unique<SimulatedAccess>();
        if (sim_text) {
            const std::vector<std::string> bad = sim->add_faults(sim_text);
            if (!bad.empty()) {
                std::string line = "ZVSIM: cannot read";
                for (std::size_t i = 0; i < bad.size(); ++i) line += (i ? ", \"" : " \"") + bad[i] + "\"";
                line += std::string(" (entries are ") + kFaultEntries + ", numbers in hexadecimal)";
                setup.error = line;
                return setup;
            }
        }
        if (backend == Backend::kSimulatedByDefault)
            setup.notices.push_back("ZVIO is not set: the units are simulated; ZVIO=parport drives real ones");
        setup.faults = &sim->store_faults();
        access = std::move(sim);
    }

    if (trace_name && *trace_name) {
        std::string why;
        auto file = std::make_unique<platform::LineFile>();
        if (file->open(trace_name, why)) {
            auto trace = std::make_unique<TraceAccess>(std::move(access), std::move(file), trace_name);
            setup.trace = trace.get();
            access = std::move(trace);
        } else
            setup.notices.push_back("ZVTRACE: cannot open " + std::string(trace_name) + " for appending (" + why +
                                    "); no trace is written");
    }
    setup.access = std::move(access);
    return setup;
}

}  // namespace zv::driver::port_access
