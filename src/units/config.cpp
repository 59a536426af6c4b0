#include "units/config.h"

namespace zv::units {

namespace {
Config settings;
}

Config& config() { return settings; }

UnitRecord* find_unit(Config& cfg, uint16_t port, uint8_t unit) {
    for (UnitRecord& r : cfg.units)
        if (r.port == port && r.unit == unit) return &r;
    return nullptr;
}

void select_current_unit(Config& cfg) {
    cfg.current_record = nullptr;
    cfg.current_state = nullptr;
    // A free record is never the current unit, even for a port of 0 that
    // only a damaged file can hold.
    if (cfg.header.port == 0) return;
    UnitRecord* r = find_unit(cfg, cfg.header.port, cfg.header.unit);
    if (!r) return;
    cfg.current_record = r;
    cfg.current_state = &cfg.states[static_cast<std::size_t>(r - cfg.units.data())];
}

}  // namespace zv::units
