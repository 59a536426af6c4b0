// The configuration block (header and unit table) with the open-unit states
// and the current unit: the settings every command works on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "units/records.h"

namespace zv::units {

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
};

// The program's settings.
Config& config();

// The first record with this port and unit; find_unit(cfg, 0, 0) finds the
// first free one.
UnitRecord* find_unit(Config& cfg, uint16_t port, uint8_t unit);
// Points the current record and state at the current port and unit.
void select_current_unit(Config& cfg);

}  // namespace zv::units
