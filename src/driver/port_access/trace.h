// Wraps another backend and appends every register access to a file, one
// line each, so an owner of real hardware can see what was sent:
//   P<port> U<unit> DATA <value>     a data register write
//   P<port> U<unit> CTRL <value>     a control register write
//   P<port> U<unit> STATUS <value>   a status register read and what it gave
// port and unit in upper-case hexadecimal without leading zeros, the value
// as two upper-case hexadecimal digits; for example "P1 U0 CTRL 0B".
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "driver/port_access/port_access.h"

namespace zv::driver::port_access {

class TraceAccess final : public PortAccess {
public:
    // Takes over both the backend and the open file (closed on destruction).
    // The first write to `file` that fails is warned about on standard
    // error, naming the file by `name`; the trace then stops.
    TraceAccess(std::unique_ptr<PortAccess> inner, std::FILE* file, std::string name);
    ~TraceAccess() override;
    TraceAccess(const TraceAccess&) = delete;
    TraceAccess& operator=(const TraceAccess&) = delete;

    OpenResult open(uint16_t port) override;
    void close(uint16_t port) override;
    std::string open_failure() const override;
    void write(Link link, Register reg, uint8_t value) override;
    uint8_t read_status(Link link) override;
    bool needs_settling() const override;
    bool real_units() const override;

private:
    void check(bool written);

    std::unique_ptr<PortAccess> inner_;
    std::FILE* file_;
    std::string name_;
    bool failed_ = false;
};

}  // namespace zv::driver::port_access
