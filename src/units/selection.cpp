#include "units/selection.h"

#include "console/console.h"
#include "driver/driver.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/sources.h"
#include "platform/environment.h"
#include "units/eprom_types.h"

namespace zv::units {

namespace {

using interp::CommandResult;
using interp::kDone;
using interp::kFailed;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of any length, kept as its low 16 bits.
uint16_t read_decimal(const char*& p) {
    uint16_t v = 0;
    while (is_digit(*p)) v = static_cast<uint16_t>(v * 10 + (*p++ - '0'));
    return v;
}

// ZVD holds the read delay, a comma and the latch delay, either one left
// out; anything else in it leaves both delays as calibrated.
void apply_delay_override(driver::Driver& drv, OpenUnit& state, const driver::LastAttach& last) {
    const char* text = platform::get_env("ZVD");
    if (!text) return;
    const char* p = text;
    if (is_digit(*p)) state.RDelay = read_decimal(p);
    if (*p == ',') ++p;
    if (is_digit(*p)) state.LDelay = read_decimal(p);
    if (*p == 0) {
        drv.set_delays(state.Handle, state.RDelay, state.LDelay);
    } else {
        state.RDelay = last.RDelay;
        state.LDelay = last.LDelay;
    }
}

void report_open_failure(const UnitRecord& record, bool memory_check_failed, uint16_t status) {
    console::console_print("CANNOT ACCESS EMULATOR ON PORT %X UNIT %X\n", record.port, record.unit);
    if (memory_check_failed || status == driver::kStatusUnitFailed)
        console::console_print("Emulator is NOT OPERATIONAL\a\n");
    else if (status == driver::kStatusPortMissing)
        console::console_print("Parallel Port DOES NOT EXIST\a\n");
    else
        console::console_print("Parallel Port is NOT OPERATIONAL\a\n");
}

void detach(OpenUnit* state) {
    if (!state) return;
    driver::the_driver().detach(state->Handle);
    state->Handle = nullptr;
}

}  // namespace

bool open_unit(UnitRecord& record, OpenUnit& state) {
    interp::info_print("Checking P%XU%X as 27%02u\n", record.port, record.unit, record.device_size / 128);
    driver::Driver& drv = driver::the_driver();
    state.Handle = drv.attach(record.port, record.unit, static_cast<uint16_t>(record.device_size % 65536));
    bool check_failed = state.Handle && !drv.unit_memory_check(state.Handle);
    if (!state.Handle || check_failed) {
        report_open_failure(record, check_failed, drv.status());
        drv.detach(state.Handle);
        state = OpenUnit{};
        return false;
    }
    driver::LastAttach last = drv.last_attach();
    state.PortAdrs = last.PortAdrs;
    state.RDelay = last.RDelay;
    state.LDelay = last.LDelay;
    state.Level = last.Level;
    apply_delay_override(drv, state, last);
    drv.set_reset_level(state.Handle, record.reset_level);
    drv.load_compare_address(state.Handle, record.compare_address);
    return true;
}

void free_unit(Config& cfg, UnitRecord& record) {
    record.port = 0;
    record.unit = 0;
    cfg.states[static_cast<std::size_t>(&record - cfg.units.data())] = OpenUnit{};
    select_current_unit(cfg);
}

CommandResult cmd_port(UnitRecord*, OpenUnit*, ConfigHeader& header, uint16_t, UnitTable&, OpenUnitTable&,
                       const char*) {
    const interp::ParsedArg* a = interp::arg(0);
    uint32_t v = a->value;
    if (!((v >= 1 && v <= 4) || (v >= 0x100 && v <= 0xFFFF))) {
        interp::command_error("INVALID PORT SELECTION\a\n", a->text);
        return kFailed;
    }
    header.port = static_cast<uint16_t>(v);
    select_current_unit(config());
    return kDone;
}

CommandResult cmd_unit(UnitRecord*, OpenUnit*, ConfigHeader& header, uint16_t, UnitTable&, OpenUnitTable&,
                       const char*) {
    const interp::ParsedArg* a = interp::arg(0);
    if (a->value > 3) {
        interp::command_error("INVALID UNIT SELECTION\a\n", a->text);
        return kFailed;
    }
    header.unit = static_cast<uint8_t>(a->value);
    select_current_unit(config());
    return kDone;
}

CommandResult cmd_type(UnitRecord* record, OpenUnit* state, ConfigHeader& header, uint16_t, UnitTable&,
                       OpenUnitTable&, const char*) {
    Config& cfg = config();
    const interp::ParsedArg* keyword = interp::arg(0);
    if (keyword->kind == interp::kAbsent) {
        if (!record) {
            interp::command_error("TYPE ARGUMENT IS REQUIRED FOR THIS PORT/UNIT\a\n", nullptr);
            return kFailed;
        }
        detach(state);
    } else {
        const EpromType* row = interp::keyword_lookup(keyword->text, kEpromTypes);
        if (!row) {
            interp::command_error("INVALID DEVICE TYPE KEYWORD\a\n", keyword->text);
            return kFailed;
        }
        if (record) {
            detach(state);
            if (row->size == kRemoveUnit) {
                free_unit(cfg, *record);
                return kDone;
            }
            record->device_size = device_size_of(*row);
        } else {
            if (row->size == kRemoveUnit) return kDone;
            record = find_unit(cfg, 0, 0);
            if (!record) {
                interp::command_error("TOO MANY EMULATOR UNITS IN USE\a\n", nullptr);
                return kFailed;
            }
            *record = UnitRecord{};
            record->port = header.port;
            record->unit = header.unit;
            record->device_size = device_size_of(*row);
            select_current_unit(cfg);
            state = cfg.current_state;
        }
    }
    if (!open_unit(*record, *state)) {
        free_unit(cfg, *record);
        return kFailed;
    }
    return kDone;
}

}  // namespace zv::units
