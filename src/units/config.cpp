#include "units/config.h"

namespace zv::units {

UnitSlot* find_unit(UnitSlots& units, uint16_t port, uint8_t unit) {
    for (UnitSlot& slot : units)
        if (slot.record.port == port && slot.record.unit == unit) return &slot;
    return nullptr;
}

void select_current_unit(Config& cfg) {
    // A free record is never the current unit.
    cfg.current = cfg.header.port == 0 ? nullptr : find_unit(cfg.units, cfg.header.port, cfg.header.unit);
}

}  // namespace zv::units
