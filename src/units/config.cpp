#include "units/config.h"

namespace zv::units {

UnitRecord* find_unit(UnitTable& units, uint16_t port, uint8_t unit) {
    for (UnitRecord& r : units)
        if (r.port == port && r.unit == unit) return &r;
    return nullptr;
}

void select_current_unit(Config& cfg) {
    cfg.current_record = nullptr;
    cfg.current_state = nullptr;
    // A free record is never the current unit.
    if (cfg.header.port == 0) return;
    UnitRecord* r = find_unit(cfg.units, cfg.header.port, cfg.header.unit);
    if (!r) return;
    cfg.current_record = r;
    cfg.current_state = &cfg.states[static_cast<std::size_t>(r - cfg.units.data())];
}

}  // namespace zv::units
