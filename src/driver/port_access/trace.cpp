#include "driver/port_access/trace.h"

namespace zv::driver::port_access {

namespace {
constexpr const char* kRegisterNames[] = {"DATA", "CTRL", "STATUS"};
}

TraceAccess::TraceAccess(std::unique_ptr<PortAccess> inner, std::FILE* file)
    : inner_(std::move(inner)), file_(file) {}

TraceAccess::~TraceAccess() {
    if (file_) std::fclose(file_);
}

OpenResult TraceAccess::open(uint16_t port) { return inner_->open(port); }

void TraceAccess::close(uint16_t port) {
    inner_->close(port);
    // A unit just went away; whatever was sent to it should be readable now,
    // even if the program dies later.
    std::fflush(file_);
}

void TraceAccess::write(Link link, Register reg, uint8_t value) {
    inner_->write(link, reg, value);
    std::fprintf(file_, "P%X U%X %s %02X\n", link.port, link.unit,
                 kRegisterNames[static_cast<int>(reg)], value);
}

uint8_t TraceAccess::read_status(Link link) {
    const uint8_t value = inner_->read_status(link);
    std::fprintf(file_, "P%X U%X STATUS %02X\n", link.port, link.unit, value);
    return value;
}

bool TraceAccess::needs_settling() const { return inner_->needs_settling(); }

}  // namespace zv::driver::port_access
