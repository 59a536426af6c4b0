// The unit driver: the only code that addresses emulator units. It keeps the
// handle table of attached units with their memory images, sends each
// operation's signalling sequence through port access, and builds verified
// writes, the write-combining buffer and the unit memory check on top.
//
// Driver operations report no errors. They return plain values (a handle or
// nullptr, a pointer to the first differing byte or nullptr, hit bits, a
// verified write's result); attach leaves a status code for its caller.
// Commands reach a unit's memory through driver/unit_memory.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "driver/port_access/port_access.h"
#include "driver/write_result.h"
#include "platform/lock_state.h"

namespace zv::driver {

constexpr int kHandleCount = 16;
constexpr uint16_t kWriteBufferSize = 8192;

// Driver status codes left by attach.
constexpr uint16_t kStatusPortMissing = 0;   // no such port, or no memory for the image
constexpr uint16_t kStatusPortUnusable = 1;  // the port exists but cannot be opened or claimed
constexpr uint16_t kStatusUnitFailed = 2;    // unit number above 3, or calibration failed
constexpr uint16_t kStatusTableFull = 3;     // all 16 handles attached

// Feature hit bits of the status poll.
constexpr uint8_t kCompareHit = 0x10;
constexpr uint8_t kTriggerHit = 0x20;

// One entry of the handle table. The first eight fields are the unit's
// driver state proper; the rest says where the unit hangs and holds its image.
struct UnitHandle {
    uint8_t in_use = 0;
    uint16_t image_reference = 0;    // 0: no image
    uint8_t address_mask = 0;        // high byte of (size - 1)
    uint8_t unit_select = 0;         // unit x 16, ORed into every command
    uint16_t LDelay = 0;             // wait after every control register write
    uint16_t RDelay = 0;             // wait between a nibble select and the status read
    uint8_t upper_address_bits = 0;  // complement of the address mask
    uint16_t activity_address = 0;   // advanced by the status poll

    port_access::Link link;
    bool port_open = false;
    std::unique_ptr<uint8_t[]> image;
    uint32_t image_size = 0;
};

// What the last successful attach published (PortAdrs is set by any attach
// that got as far as making an image).
struct LastAttach {
    uint16_t PortAdrs = 0;
    uint16_t LDelay = 0;
    uint16_t RDelay = 0;
    uint16_t Level = 0;
};

// Sees every wait the driver spends, with its iteration count; tests use it
// to check where the waits fall in a sequence.
class WaitObserver {
public:
    virtual ~WaitObserver() = default;
    virtual void waited(uint32_t iterations) = 0;
};

class Driver {
public:
    // The port backend, the lock states the feature poll reads, and the
    // faulty bytes of simulated units (null: every byte keeps its writes).
    Driver(port_access::PortAccess& port, platform::LockState& locks, port_access::StoreFaults* faults = nullptr);
    ~Driver();  // detaches whatever is still attached, which frees the ports
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Handles, attach and calibration.
    UnitHandle* attach(uint16_t port, uint16_t unit, uint16_t size);  // size: device size mod 65536
    void detach(UnitHandle* handle);                                  // nullptr does nothing
    void set_delays(UnitHandle* handle, uint16_t read_delay, uint16_t latch_delay);
    uint16_t status() const { return status_; }
    // When the last attach failed at its port: the backend's line on why
    // (open_failure), otherwise empty.
    const std::string& attach_failure() const { return attach_failure_; }
    LastAttach last_attach() const { return last_attach_; }
    // The entry's position in the table (0 to 15), -1 for nullptr or a
    // pointer that is not an entry.
    int handle_index(const UnitHandle* handle) const;
    uint16_t image_reference(const UnitHandle* handle) const;
    // Whether the units are hardware, whose memory is known only from the
    // image of what was written to it.
    bool real_units() const { return port_.real_units(); }

    // Memory transfer and signalling. A handle must come from attach and not
    // be detached yet; anything else is ignored (nothing sent, nothing read).
    void block_write(UnitHandle* handle, uint16_t address, const uint8_t* source, uint16_t count);
    void block_read(UnitHandle* handle, uint8_t* destination, uint16_t address, uint16_t count);
    const uint8_t* block_compare(UnitHandle* handle, const uint8_t* buffer, uint16_t address, uint16_t count);
    void set_reset_level(UnitHandle* handle, uint8_t level);
    void load_compare_address(UnitHandle* handle, uint16_t address);
    uint8_t poll_feature_status(UnitHandle* handle, uint16_t& address_out, uint8_t arm, uint8_t feature_mask);

    // Verified writes and the memory check. device_size is the unit's size
    // in bytes, 1024 to 65536. A write's result counts the bytes it
    // corrected; an add or flush counts those of every write it made. The
    // memory check gives 1 for success, 0 for failure. A write given a
    // poll asks it as it goes (write_result.h); without one it asks nothing.
    // The buffered writes ask the poll given to buffered_begin.
    WriteResult verified_write(UnitHandle* handle, uint32_t device_size, uint16_t address, const uint8_t* source,
                               uint16_t count, const WritePoll* poll = nullptr);
    void buffered_begin(UnitHandle* handle, uint32_t device_size, const WritePoll* poll = nullptr);
    WriteResult buffered_add(uint16_t address, const uint8_t* source, uint16_t length);
    WriteResult buffered_flush();
    // Lets go of the unit and the poll; what the buffer holds is dropped.
    void buffered_end();
    int unit_memory_check(UnitHandle* handle);

    // The write-combining buffer as it stands, for tests and diagnostics.
    uint16_t buffered_start() const { return buffer_start_; }
    uint16_t buffered_count() const { return buffer_count_; }
    const uint8_t* buffered_bytes() const { return buffer_.data(); }
    // Buffered blocks written whole, every copy, since buffered_begin: a
    // caller that counts what it added can tell what is in the unit.
    uint32_t buffered_blocks_written() const { return buffer_blocks_written_; }

    void set_wait_observer(WaitObserver* observer) { wait_observer_ = observer; }

private:
    bool usable(const UnitHandle* handle) const;
    // A backend that ignores the registers and needs no waits, with no one
    // watching the waits, gets the bytes without the signalling around
    // them: the sequence would change nothing anyone sees.
    bool direct() const { return silent_ && !settle_ && !wait_observer_; }
    uint16_t next_image_reference();
    UnitHandle* fail_attach(UnitHandle& entry);
    bool calibrate(UnitHandle& entry, uint16_t& delay);
    bool link_probe(UnitHandle& entry);

    void wait(uint16_t count);
    void data(const UnitHandle& entry, uint8_t value);
    void control(const UnitHandle& entry, uint8_t value);
    void strobe(const UnitHandle& entry, uint8_t value);
    void latch(const UnitHandle& entry, uint8_t value, uint8_t strobe_value);
    void command(const UnitHandle& entry, uint8_t code);
    void nibble_select(const UnitHandle& entry, uint8_t nibble);
    void open_sequence(const UnitHandle& entry);
    void close_sequence(const UnitHandle& entry);
    void start_read(const UnitHandle& entry, uint16_t address);

    // A verified write's poll (null, or empty: nothing to ask) and how far
    // the write has got.
    struct Watch {
        const WritePoll* poll;
        uint32_t total;     // steps of the whole write
        uint32_t base = 0;  // steps before the block being written or read back
        // The furthest step told: a block read back again after a byte
        // was corrected holds the figure there rather than taking it back.
        uint32_t reached = 0;
        bool stopped = false;
        // Asks the poll with `more` steps of the block behind; true once
        // it has said stop, never without a poll.
        bool stops_at(uint32_t more);
    };
    // block_write and block_compare, asking a watch (when there is one)
    // every kWritePollStride bytes. A block the watch stops is closed where
    // it is.
    void write_block(UnitHandle* handle, uint16_t address, const uint8_t* source, uint16_t count, Watch* watch);
    const uint8_t* compare_block(UnitHandle* handle, const uint8_t* buffer, uint16_t address, uint16_t count,
                                 Watch* watch);
    // The read sequence of block_read and compare_block: each byte read
    // goes to `take(i, byte)`, which returns false to end the sequence
    // there; a watch (when there is one) may end it between bytes.
    template <typename Take>
    void read_sequence(const UnitHandle& entry, uint16_t address, uint16_t count, Watch* watch, Take take);

    port_access::PortAccess& port_;
    platform::LockState& locks_;
    port_access::StoreFaults* faults_;
    bool settle_;  // the waits must really pass
    bool silent_;  // register traffic can be left out
    std::array<UnitHandle, kHandleCount> handles_{};
    uint16_t status_ = 0;
    std::string attach_failure_;
    LastAttach last_attach_{};
    uint16_t image_counter_ = 0;
    WaitObserver* wait_observer_ = nullptr;

    UnitHandle* buffer_handle_ = nullptr;
    uint32_t buffer_device_size_ = 0;
    const WritePoll* buffer_poll_ = nullptr;
    uint32_t buffer_blocks_written_ = 0;
    uint16_t buffer_start_ = 0;
    uint16_t buffer_count_ = 0;
    std::array<uint8_t, kWriteBufferSize> buffer_{};
};

}  // namespace zv::driver
