// The configuration block (header and unit table) with the open-unit states
// and the current unit: the settings every command works on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/unit_records.h"

namespace zv::units {

using records::ConfigHeader;
using records::OpenUnit;
using records::OpenUnitTable;
using records::UnitRecord;
using records::UnitTable;
using records::kLoadFileSize;
using records::kUnitCount;

// The configuration block as the configuration file stores it.
constexpr std::size_t kBlockSize = 732;

struct Config {
    ConfigHeader header;
    UnitTable units{};
    OpenUnitTable states{};
    // The record in use for the current port and unit and its state; null
    // while that pair has no declared type.
    UnitRecord* current_record = nullptr;
    OpenUnit* current_state = nullptr;
    // The block as last loaded, defaulted or saved: what tells a change.
    uint8_t reference[kBlockSize] = {};
    // Why ZARVO.CFG, there at start, could not be read; a save then keeps it.
    std::string unreadable;
};

// The first record with this port and unit; find_unit(units, 0, 0) finds the
// first free one.
UnitRecord* find_unit(UnitTable& units, uint16_t port, uint8_t unit);
// Points the current record and state at the current port and unit.
void select_current_unit(Config& cfg);

// A port the P command accepts: 1 to 4, or a base address 100h to FFFFh.
constexpr bool is_valid_port(uint32_t port) { return (port >= 1 && port <= 4) || (port >= 0x100 && port <= 0xFFFF); }

}  // namespace zv::units
