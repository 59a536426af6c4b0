// The settings records every command handler receives: the configuration
// header and the eight unit slots, each a unit's configuration record with
// its open-unit state.
// Every layer may include this; it depends on nothing.
// These are the in-memory forms; the configuration file has its own fixed
// little-endian layout and is written field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zv::driver {
struct UnitHandle;
}

namespace zv::settings {

struct ConfigHeader {
    uint32_t dump_length = 0x80;
    uint16_t dump_width = 0x10;
    uint16_t port = 1;  // current port
    uint8_t unit = 0;   // current unit
    uint8_t reserved = 0;
};

constexpr std::size_t kLoadFileSize = 65;  // 64 characters and the zero byte

struct UnitRecord {
    uint32_t load_start = 0;
    uint32_t load_length = 0;
    uint32_t device_size = 0;  // 1024 .. 65536
    uint16_t port = 0;         // 0 marks a free record
    uint16_t load_target = 0;
    uint16_t load_width = 0;
    uint16_t dump_address = 0;
    uint16_t compare_address = 0;
    uint8_t feature = 0;  // 'C', 'T', 'S' or 0
    uint8_t unit = 0;
    uint8_t reset_level = 0;  // 0 low, anything else high
    char load_file[kLoadFileSize] = {};
};

struct OpenUnit {
    uint16_t PortAdrs = 0;
    uint16_t RDelay = 0;
    uint16_t LDelay = 0;
    driver::UnitHandle* Handle = nullptr;
    uint16_t Level = 0;
};

// One configured unit: its record as the configuration file keeps it, and
// the unit as this run has opened it (no handle while it is not open).
struct UnitSlot {
    UnitRecord record;
    OpenUnit open;
    // The format of the file of the unit's last completed load (see
    // load::FileFormat); 0 before one.
    uint8_t loaded_format = 0;
};

constexpr int kUnitCount = 8;
using UnitSlots = std::array<UnitSlot, kUnitCount>;

}  // namespace zv::settings
