#include "units/reset_line.h"

#include "console/console.h"
#include "driver/driver.h"
#include "interp/sources.h"

namespace zv::units {

void pulse_reset(interp::CommandContext& ctx) {
    driver::UnitHandle* handle = ctx.unit->open.Handle;
    // The target sees a reset of 100 ms and then as long again to come out
    // of it before the next command touches the unit.
    const uint8_t rest = ctx.unit->record.reset_level;
    interp::info_print(ctx.interp, "Pulsing Reset Line %s\n", level_name(active_level(rest)));
    ctx.driver.set_reset_level(handle, rest);
    ctx.driver.set_reset_level(handle, active_level(rest));
    console::delay_ms(ctx.console, 100);
    ctx.driver.set_reset_level(handle, rest);
    console::delay_ms(ctx.console, 100);
}

}  // namespace zv::units
