// The configuration block (header and unit records) with the open-unit
// states and the current unit: the settings every command works on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/unit_records.h"

namespace zv::units {

using settings::ConfigHeader;
using settings::kLoadFileSize;
using settings::kUnitCount;
using settings::OpenUnit;
using settings::UnitRecord;
using settings::UnitSlot;
using settings::UnitSlots;

// The configuration block as the configuration file stores it.
constexpr std::size_t kBlockSize = 732;

struct Config {
    ConfigHeader header;
    UnitSlots units{};
    // The slot of the current port and unit; null while that pair has no
    // declared type.
    UnitSlot* current = nullptr;
    // The block as last loaded, defaulted or saved: what tells a change.
    uint8_t reference[kBlockSize] = {};
    // Why ZARVO.CFG, there at start, could not be read; a save then keeps it.
    std::string unreadable;
};

// The first slot with this port and unit; find_unit(units, 0, 0) finds the
// first free one.
UnitSlot* find_unit(UnitSlots& units, uint16_t port, uint8_t unit);
// Points the current slot at the current port and unit.
void select_current_unit(Config& cfg);

// A port the P command accepts: 1 to 4, or a base address 100h to FFFFh.
constexpr bool is_valid_port(uint32_t port) { return (port >= 1 && port <= 4) || (port >= 0x100 && port <= 0xFFFF); }

}  // namespace zv::units
