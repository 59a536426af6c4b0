// Simulated emulator units: every port exists, writes are taken and dropped,
// the status register reads a steady value. Faults can be added to show the
// failure paths: bytes that do not keep what is written, ports that fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/port_access/port_access.h"

namespace zv::driver::port_access {

// What the status register of a simulated port reads.
constexpr uint8_t kSimulatedStatus = 0x7F;

// The entries add_faults reads, as messages name them.
inline constexpr char kFaultEntries[] =
    "stuck@PxUy:ADDR, flaky@PxUy:ADDR:N, noport@P, busy@P or access@Tus / access@Tns (T decimal)";

class SimulatedAccess final : public PortAccess {
public:
    // Adds the faults of a comma-separated list and returns the entries it
    // could not read (they are ignored):
    //   stuck@PxUy:ADDR    the byte at unit address ADDR keeps its old value
    //   flaky@PxUy:ADDR:N  that byte takes only every N-th write
    //   noport@P           port P does not exist
    //   busy@P             port P exists but cannot be opened
    //   access@Tus         every register access takes T microseconds
    //   access@Tns         ... or T nanoseconds (1 ns to 1000 us)
    // Ports, units, addresses and counts are hexadecimal, access times
    // decimal; letters may be of either case.
    std::vector<std::string> add_faults(std::string_view text);

    OpenResult open(uint16_t port) override;
    void close(uint16_t port) override;
    void write(Link link, Register reg, uint8_t value) override;
    uint8_t read_status(Link link) override;
    bool needs_settling() const override { return false; }
    // The images live in the driver's handles; the registers only signal,
    // unless each access is to take its time as on a real port.
    bool ignores_register_traffic() const override { return access_ns_ == 0; }
    // The time a register access takes; 0 when it takes none.
    uint32_t access_ns() const { return access_ns_; }

    // The stuck and flaky bytes, for the driver to be given.
    StoreFaults& store_faults() { return bytes_; }

private:
    struct ByteFault {
        Link link;
        uint16_t address = 0;
        uint16_t every = 0;   // 0 for a stuck byte
        uint32_t writes = 0;  // stores seen so far, for a flaky byte
    };
    class Bytes final : public StoreFaults {
    public:
        bool store_takes(Link link, uint16_t offset, uint8_t address_mask) override;
        std::vector<ByteFault> faults;
    };
    struct PortFault {
        uint16_t port = 0;
        OpenResult result = OpenResult::kMissing;
    };

    bool add_fault(std::string_view entry);
    void spend_access_time();

    Bytes bytes_;
    std::vector<PortFault> port_faults_;
    uint32_t access_ns_ = 0;
    long long access_due_ns_ = 0;  // when the access under way is over
};

}  // namespace zv::driver::port_access
