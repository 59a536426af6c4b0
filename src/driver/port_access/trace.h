// Wraps another backend and appends every register access to a file, one
// line each, so an owner of real hardware can see what was sent:
//   P<port> U<unit> DATA <value>     a data register write
//   P<port> U<unit> CTRL <value>     a control register write
//   P<port> U<unit> STATUS <value>   a status register read and what it gave
// port and unit in upper-case hexadecimal without leading zeros, the value
// as two upper-case hexadecimal digits; for example "P1 U0 CTRL 0B".
#pragma once

#include <memory>
#include <string>

#include "driver/port_access/port_access.h"
#include "platform/files.h"

namespace zv::driver::port_access {

class TraceAccess final : public PortAccess {
public:
    // Takes over both the backend and the open file (closed on destruction).
    // The first write to `file` that fails is warned about on standard
    // error, naming the file by `name`; the trace then stops, and the
    // accesses go on without it.
    TraceAccess(std::unique_ptr<PortAccess> inner, std::unique_ptr<platform::LineFile> file, std::string name);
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

    // Asked while the trace waits for a reader that makes no room; giving
    // up ends the trace, not the access that was being traced.
    void set_wait_poll(platform::WaitPoll poll) { file_->set_wait_poll(std::move(poll)); }

private:
    void add(Link link, const char* name, uint8_t value);
    void check(bool written);

    std::unique_ptr<PortAccess> inner_;
    std::unique_ptr<platform::LineFile> file_;
    std::string name_;
    bool failed_ = false;
};

}  // namespace zv::driver::port_access
