/*
 * Brings a unit into use through the driver and keeps what the driver reports in the slot's open
 * state. open_unit attaches, checks the memory, copies the attach's values, lets ZVD replace the
 * delays, then sends the reset level and compare address. If the attach or the check fails, it
 * reports that, detaches and clears the state. The start-up notice reads ZVD with the same parser,
 * so it tells of the values that are applied.
 */
#include "units/open_unit.h"

#include "console/console.h"
#include "driver/driver.h"
#include "driver/unit_memory.h"
#include "interp/info_print.h"
#include "interp/interpreter.h"
#include "platform/environment.h"
#include "platform/warning.h"

namespace zv::units {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of any length, kept as its low 16 bits; `wrapped` is set
// when it did not fit.
uint16_t read_decimal(const char*& p, bool& wrapped) {
    uint16_t v = 0;
    while (is_digit(*p)) {
        // Dropping the high bits at each digit gives the same result as dropping them at the end:
        // 7000 and a further 0 make 70000, kept as 70000 - 65536 = 4464. The flag is not cleared
        // here, so one flag serves both delays.
        const unsigned next = v * 10u + static_cast<unsigned>(*p++ - '0');
        if (next > 0xFFFF) wrapped = true;
        v = static_cast<uint16_t>(next);
    }
    return v;
}

// ZVD holds the read delay, a comma and the latch delay, either one left
// out; anything else in it leaves both delays as calibrated.
struct DelayText {
    bool readable = false;
    bool wrapped = false;
    bool has_read = false;
    bool has_latch = false;
    uint16_t read = 0;
    uint16_t latch = 0;
};

// "100,20" gives both delays, "100" only the read delay and ",20" only the latch delay; empty text
// is readable and gives neither. A space or sign stops the parse before the end, which makes the
// whole text unreadable.
DelayText read_delay_text(const char* text) {
    DelayText d;
    const char* p = text;
    if (is_digit(*p)) {
        d.has_read = true;
        d.read = read_decimal(p, d.wrapped);
    }
    if (*p == ',') ++p;
    if (is_digit(*p)) {
        d.has_latch = true;
        d.latch = read_decimal(p, d.wrapped);
    }
    d.readable = *p == 0;
    return d;
}

void apply_delay_override(driver::Driver& drv, OpenUnit& state) {
    const char* text = platform::get_env("ZVD");
    if (!text) return;
    const DelayText d = read_delay_text(text);
    if (!d.readable) return;
    if (d.has_read) state.RDelay = d.read;
    if (d.has_latch) state.LDelay = d.latch;
    // Both delays go out together, so one that ZVD leaves out is sent with the value from the
    // attach.
    drv.set_delays(state.Handle, state.RDelay, state.LDelay);
}

void report_open_failure(console::Console& con, const UnitRecord& record, bool memory_check_failed,
                         const driver::Driver& drv) {
    const uint16_t status = drv.status();
    console::console_print(con, "CANNOT ACCESS EMULATOR ON PORT %X UNIT %X\n", record.port, record.unit);
    // A failed memory check means the attach worked, so the port's status is not consulted.
    if (memory_check_failed || status == driver::kStatusUnitFailed) {
        console::console_print(con, "Emulator is NOT OPERATIONAL\a\n");
        return;
    }
    if (status == driver::kStatusPortMissing) console::console_print(con, "Parallel Port DOES NOT EXIST\a\n");
    else console::console_print(con, "Parallel Port is NOT OPERATIONAL\a\n");
    // A real port's device says why, and what usually puts it right: on
    // standard error, after the message it explains.
    if (!drv.attach_failure().empty()) {
        con.terminal.flush();
        platform::warn(drv.attach_failure());
    }
}

}  // namespace

bool open_unit(driver::Driver& drv, interp::Interpreter& in, UnitSlot& slot) {
    const UnitRecord& record = slot.record;
    OpenUnit& state = slot.open;
    interp::info_print(in, "Checking P%XU%X as 27%02u\n", record.port, record.unit, record.device_size / 128);
    // A size of 65536 does not fit 16 bits and is passed as 0; the memory check gets the full
    // size.
    state.Handle = drv.attach(record.port, record.unit, static_cast<uint16_t>(record.device_size % 65536));
    const bool check_failed = state.Handle && !driver::UnitMemory(drv, state.Handle, record.device_size).check();
    if (!state.Handle || check_failed) {
        report_open_failure(in.console, record, check_failed, drv);
        drv.detach(state.Handle);
        state = OpenUnit{};
        return false;
    }
    driver::LastAttach last = drv.last_attach();
    state.PortAdrs = last.PortAdrs;
    state.RDelay = last.RDelay;
    state.LDelay = last.LDelay;
    state.Level = last.Level;
    apply_delay_override(drv, state);
    drv.set_reset_level(state.Handle, record.reset_level);
    drv.load_compare_address(state.Handle, record.compare_address);
    return true;
}

std::string delay_override_notice() {
    const char* text = platform::get_env("ZVD");
    if (!text) return {};
    const DelayText d = read_delay_text(text);
    const std::string given = std::string("ZVD=") + text;
    if (!d.readable) return given + " is not read,latch in decimal: the calibrated delays are kept";
    if (!d.wrapped) return {};
    std::string taken = d.has_read ? std::to_string(d.read) : "";
    if (d.has_latch) taken += "," + std::to_string(d.latch);
    return given + " is taken as " + taken + ": a delay keeps its low 16 bits";
}

// Only the slot is cleared: the handle is dropped without a driver call, so an attached unit has
// to be detached first.
void free_unit(UnitSlot& slot) {
    slot.record.port = 0;
    slot.record.unit = 0;
    slot.open = OpenUnit{};
}

}  // namespace zv::units
