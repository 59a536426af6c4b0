// The one narrow door to the emulator units: open and close a port, write
// its data or control register, read its status register. Every backend
// (simulated units, Linux ppdev, the trace around either) implements it; the
// driver never learns which one it drives. Registers only: what a unit's
// memory does with a write is the business of StoreFaults.
#pragma once

#include <cstdint>
#include <string>

namespace zv::driver::port_access {

// The port as the operator selected it (1 to 4, or a base address) and the
// unit number on it. Every register access names both, so a trace can show
// which unit a sequence was meant for.
struct Link {
    uint16_t port = 0;
    uint16_t unit = 0;
};

enum class Register : uint8_t { kData, kControl, kStatus };

enum class OpenResult : uint8_t {
    kOk,
    kMissing,      // no such port on this machine
    kUnavailable,  // the port is there but cannot be opened or claimed
};

// Image byte for a unit address: the high byte goes through the address
// mask, so any address lands inside an image of (mask + 1) x 256 bytes.
inline uint16_t image_offset(uint16_t address, uint8_t address_mask) {
    return static_cast<uint16_t>(((address >> 8) & address_mask) << 8 | (address & 0xFF));
}

class PortAccess {
public:
    virtual ~PortAccess() = default;

    // A unit on this port attaches. Units on one port share it; every
    // successful open is matched by one close.
    virtual OpenResult open(uint16_t port) = 0;
    virtual void close(uint16_t port) = 0;
    // After an open that failed: one line for the operator on what was
    // tried, why it failed and the usual fix. Empty when there is nothing
    // to add to the driver's own message.
    virtual std::string open_failure() const { return {}; }

    // Registers of an open port. Nothing is reported: the driver expects no
    // errors and takes no decision from what a read returns.
    virtual void write(Link link, Register reg, uint8_t value) = 0;
    virtual uint8_t read_status(Link link) = 0;

    // Whether the driver's waits must really pass: a unit on a cable needs
    // time to latch a strobe or settle its status lines, a simulated one
    // answers at once.
    virtual bool needs_settling() const { return true; }
    // Whether register writes, and status reads whose value is not looked
    // at, can be left out: true for a backend that neither acts on them nor
    // records them.
    virtual bool ignores_register_traffic() const { return false; }
    // Whether the units are hardware on a cable. Their memory is never
    // read back: what zv knows of it is the image it keeps of its writes.
    virtual bool real_units() const { return false; }
};

// Bytes of a unit's memory that do not keep what is written. Real units keep
// every byte; the simulated units can be given faulty ones, so that the
// verified write's retries and failures can be seen without broken hardware.
class StoreFaults {
public:
    virtual ~StoreFaults() = default;
    // Whether the byte stored into the image at `offset` (an image_offset
    // with `address_mask`) keeps the new value.
    virtual bool store_takes(Link link, uint16_t offset, uint8_t address_mask) = 0;
};

}  // namespace zv::driver::port_access
