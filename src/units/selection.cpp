#include "units/selection.h"

#include "console/console.h"
#include "driver/driver.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/interpreter.h"
#include "platform/environment.h"
#include "records/keyword_lookup.h"
#include "units/eprom_types.h"

namespace zv::units {

namespace {

using interp::CommandContext;
using interp::CommandResult;
constexpr CommandResult kDone = CommandResult::kDone;
constexpr CommandResult kFailed = CommandResult::kFailed;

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

void report_open_failure(console::Console& con, const UnitRecord& record, bool memory_check_failed,
                         uint16_t status) {
    console::console_print(con, "CANNOT ACCESS EMULATOR ON PORT %X UNIT %X\n", record.port, record.unit);
    if (memory_check_failed || status == driver::kStatusUnitFailed)
        console::console_print(con, "Emulator is NOT OPERATIONAL\a\n");
    else if (status == driver::kStatusPortMissing)
        console::console_print(con, "Parallel Port DOES NOT EXIST\a\n");
    else
        console::console_print(con, "Parallel Port is NOT OPERATIONAL\a\n");
}

void detach(driver::Driver& drv, OpenUnit* state) {
    if (!state) return;
    drv.detach(state->Handle);
    state->Handle = nullptr;
}

OpenUnit& state_of(CommandContext& ctx, const UnitRecord& record) {
    return ctx.states[static_cast<std::size_t>(&record - ctx.units.data())];
}

}  // namespace

bool open_unit(driver::Driver& drv, interp::Interpreter& in, UnitRecord& record, OpenUnit& state) {
    interp::info_print(in, "Checking P%XU%X as 27%02u\n", record.port, record.unit, record.device_size / 128);
    state.Handle = drv.attach(record.port, record.unit, static_cast<uint16_t>(record.device_size % 65536));
    bool check_failed = state.Handle && !drv.unit_memory_check(state.Handle);
    if (!state.Handle || check_failed) {
        report_open_failure(in.console, record, check_failed, drv.status());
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

void free_unit(UnitTable& units, OpenUnitTable& states, UnitRecord& record) {
    record.port = 0;
    record.unit = 0;
    states[static_cast<std::size_t>(&record - units.data())] = OpenUnit{};
}

CommandResult cmd_port(CommandContext& ctx) {
    const interp::ParsedArg* a = ctx.arg(0);
    if (!is_valid_port(a->value)) {
        interp::command_error(ctx.interp, a->text, "INVALID PORT SELECTION\a\n");
        return kFailed;
    }
    ctx.header.port = static_cast<uint16_t>(a->value);
    return kDone;
}

CommandResult cmd_unit(CommandContext& ctx) {
    const interp::ParsedArg* a = ctx.arg(0);
    if (a->value > 3) {
        interp::command_error(ctx.interp, a->text, "INVALID UNIT SELECTION\a\n");
        return kFailed;
    }
    ctx.header.unit = static_cast<uint8_t>(a->value);
    return kDone;
}

CommandResult cmd_type(CommandContext& ctx) {
    UnitRecord* record = ctx.record;
    OpenUnit* state = ctx.state;
    const interp::ParsedArg* keyword = ctx.arg(0);
    if (keyword->kind == interp::kAbsent) {
        if (!record) {
            interp::command_error(ctx.interp, nullptr, "TYPE ARGUMENT IS REQUIRED FOR THIS PORT/UNIT\a\n");
            return kFailed;
        }
        detach(ctx.driver, state);
    } else {
        const EpromType* row = records::keyword_lookup(keyword->text, kEpromTypes);
        if (!row) {
            interp::command_error(ctx.interp, keyword->text, "INVALID DEVICE TYPE KEYWORD\a\n");
            return kFailed;
        }
        if (record) {
            detach(ctx.driver, state);
            if (row->size == kRemoveUnit) {
                free_unit(ctx.units, ctx.states, *record);
                return kDone;
            }
            record->device_size = device_size_of(*row);
        } else {
            if (row->size == kRemoveUnit) return kDone;
            record = find_unit(ctx.units, 0, 0);
            if (!record) {
                interp::command_error(ctx.interp, nullptr, "TOO MANY EMULATOR UNITS IN USE\a\n");
                return kFailed;
            }
            *record = UnitRecord{};
            record->port = ctx.header.port;
            record->unit = ctx.header.unit;
            record->device_size = device_size_of(*row);
            state = &state_of(ctx, *record);
        }
    }
    if (!open_unit(ctx.driver, ctx.interp, *record, *state)) {
        free_unit(ctx.units, ctx.states, *record);
        return kFailed;
    }
    return kDone;
}

}  // namespace zv::units
