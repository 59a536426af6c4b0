#include "driver/port_access/trace.h"

#include <cerrno>
#include <cstring>

#include "platform/warning.h"

namespace zv::driver::port_access {

namespace {
constexpr const char* kRegisterNames[] = {"DATA", "CTRL", "STATUS"};
}

TraceAccess::TraceAccess(std::unique_ptr<PortAccess> inner, std::FILE* file, std::string name)
    : inner_(std::move(inner)), file_(file), name_(std::move(name)) {}

TraceAccess::~TraceAccess() {
    if (!file_) return;
    const bool closed = std::fclose(file_) == 0;
    if (!failed_) check(closed);
}

// A trace that silently lacks its end would tell its reader the units were
// sent less than they were; one warning, then no more writing.
void TraceAccess::check(bool written) {
    if (written || failed_) return;
    failed_ = true;
    platform::warn("ZVTRACE: cannot write " + name_ + " (" + std::strerror(errno) + "); the trace is incomplete");
}

OpenResult TraceAccess::open(uint16_t port) { return inner_->open(port); }

void TraceAccess::close(uint16_t port) {
    inner_->close(port);
    // A unit just went away; whatever was sent to it should be readable now,
    // even if the program dies later.
    if (!failed_) check(std::fflush(file_) == 0);
}

void TraceAccess::write(Link link, Register reg, uint8_t value) {
    inner_->write(link, reg, value);
    if (!failed_)
        check(std::fprintf(file_, "P%X U%X %s %02X\n", link.port, link.unit, kRegisterNames[static_cast<int>(reg)],
                           value) >= 0);
}

uint8_t TraceAccess::read_status(Link link) {
    const uint8_t value = inner_->read_status(link);
    if (!failed_) check(std::fprintf(file_, "P%X U%X STATUS %02X\n", link.port, link.unit, value) >= 0);
    return value;
}

bool TraceAccess::needs_settling() const { return inner_->needs_settling(); }

bool TraceAccess::real_units() const { return inner_->real_units(); }

std::string TraceAccess::open_failure() const { return inner_->open_failure(); }

}  // namespace zv::driver::port_access
