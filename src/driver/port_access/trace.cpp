#include "driver/port_access/trace.h"

#include <cstdio>

#include "platform/warning.h"

namespace zv::driver::port_access {

namespace {
constexpr const char* kRegisterNames[] = {"DATA", "CTRL", "STATUS"};
}

TraceAccess::TraceAccess(std::unique_ptr<PortAccess> inner, std::unique_ptr<platform::LineFile> file, std::string name)
    : inner_(std::move(inner)), file_(std::move(file)), name_(std::move(name)) {}

TraceAccess::~TraceAccess() { check(file_->close()); }

// A trace that silently lacks its end would tell its reader the units were
// sent less than they were; one warning, then no more writing.
void TraceAccess::check(bool written) {
    if (written || failed_) return;
    failed_ = true;
    platform::warn("ZVTRACE: cannot write " + name_ + " (" + file_->error() + "); the trace is incomplete");
}

void TraceAccess::add(Link link, const char* name, uint8_t value) {
    if (failed_) return;
    char line[48];
    const int n = std::snprintf(line, sizeof line, "P%X U%X %s %02X\n", link.port, link.unit, name, value);
    check(file_->add(line, static_cast<std::size_t>(n)));
}

OpenResult TraceAccess::open(uint16_t port) { return inner_->open(port); }

void TraceAccess::close(uint16_t port) {
    inner_->close(port);
    // A unit just went away; whatever was sent to it should be readable now,
    // even if the program dies later.
    if (!failed_) check(file_->flush());
}

void TraceAccess::write(Link link, Register reg, uint8_t value) {
    inner_->write(link, reg, value);
    add(link, kRegisterNames[static_cast<int>(reg)], value);
}

uint8_t TraceAccess::read_status(Link link) {
    const uint8_t value = inner_->read_status(link);
    add(link, "STATUS", value);
    return value;
}

bool TraceAccess::needs_settling() const { return inner_->needs_settling(); }

bool TraceAccess::real_units() const { return inner_->real_units(); }

std::string TraceAccess::open_failure() const { return inner_->open_failure(); }

}  // namespace zv::driver::port_access
