// One unit's memory as the commands see it: the driver, the unit's handle
// and its device size travel together, so that no caller pairs a handle
// with the size of another unit. A small value, made where it is used.
#pragma once

#include <cstdint>

#include "driver/write_result.h"

namespace zv::driver {

class Driver;
struct UnitHandle;

class UnitMemory {
public:
    // device_size: the unit's size in bytes, 1024 to 65536.
    UnitMemory(Driver& driver, UnitHandle* handle, uint32_t device_size)
        : driver_(&driver), handle_(handle), size_(device_size) {}

    uint32_t size() const { return size_; }

    void read(uint16_t address, uint8_t* destination, uint16_t count) const;
    void write(uint16_t address, const uint8_t* source, uint16_t count) const;
    // The first byte of `expected` that the unit does not hold, or nullptr.
    const uint8_t* compare(uint16_t address, const uint8_t* expected, uint16_t count) const;

    // Written, read back, and bytes that did not take written again, in
    // every copy of the device in the 64 KB the unit decodes. With a poll,
    // asked as the write goes (write_result.h).
    WriteResult verified_write(uint16_t address, const uint8_t* source, uint16_t count,
                               const WritePoll* poll = nullptr) const;

    // The same through the driver's write-combining buffer, for many small
    // pieces (records): begin binds the buffer to this unit, and to the
    // poll its writes ask, and empties it; a piece that does not join the
    // buffered block writes that block first; flush writes what is left.
    void buffered_begin(const WritePoll* poll = nullptr) const;
    WriteResult buffered_add(uint16_t address, const uint8_t* source, uint16_t length) const;
    WriteResult buffered_flush() const;
    // Blocks the buffer has written whole since buffered_begin.
    uint32_t buffered_blocks_written() const;
    // Lets go of the unit and the poll; what the buffer holds is dropped.
    void buffered_end() const;

    // Patterns written and read back in five blocks, the old bytes put back.
    bool check() const;

private:
    Driver* driver_;
    UnitHandle* handle_;
    uint32_t size_;
};

}  // namespace zv::driver
