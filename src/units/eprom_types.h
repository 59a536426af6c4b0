// The EPROM types a unit can emulate, found by keyword.
#pragma once

#include <array>
#include <cstdint>

namespace zv::units {

struct EpromType {
    const char* name;
    uint16_t size;  // bytes; 0 stands for 65536, kRemoveUnit for "-"
};

constexpr uint16_t kRemoveUnit = 0xFFFF;

// Five keywords for each of the seven types, the CMOS names of six of
// them, and "-" to remove a unit.
extern const std::array<EpromType, 42> kEpromTypes;

// The device size of a row in bytes (65536 for the 27512).
uint32_t device_size_of(const EpromType& row);
// One of the seven device sizes from 1 KB to 64 KB.
bool is_device_size(uint32_t size);

}  // namespace zv::units
