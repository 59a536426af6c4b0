#include "driver/unit_memory.h"

#include "driver/driver.h"

namespace zv::driver {

void UnitMemory::read(uint16_t address, uint8_t* destination, uint16_t count) const {
    driver_->block_read(handle_, destination, address, count);
}

void UnitMemory::write(uint16_t address, const uint8_t* source, uint16_t count) const {
    driver_->block_write(handle_, address, source, count);
}

const uint8_t* UnitMemory::compare(uint16_t address, const uint8_t* expected, uint16_t count) const {
    return driver_->block_compare(handle_, expected, address, count);
}

WriteResult UnitMemory::verified_write(uint16_t address, const uint8_t* source, uint16_t count,
                                       const WritePoll* poll) const {
    return driver_->verified_write(handle_, size_, address, source, count, poll);
}

void UnitMemory::buffered_begin(const WritePoll* poll) const { driver_->buffered_begin(handle_, size_, poll); }

// Takes no handle along: the piece goes to whichever unit the last buffered_begin bound.
WriteResult UnitMemory::buffered_add(uint16_t address, const uint8_t* source, uint16_t length) const {
    return driver_->buffered_add(address, source, length);
}

WriteResult UnitMemory::buffered_flush() const { return driver_->buffered_flush(); }

uint32_t UnitMemory::buffered_blocks_written() const { return driver_->buffered_blocks_written(); }

void UnitMemory::buffered_end() const { driver_->buffered_end(); }

bool UnitMemory::check() const { return driver_->unit_memory_check(handle_) != 0; }

}  // namespace zv::driver
