/*
 * Chooses a port and unit and brings the unit there into use. P and U store a checked number in
 * ctx.header; T works on the current slot, or fills a free one with that pair, and hands it to
 * open_unit. That attaches the unit, checks its memory and only then sends it its settings,
 * keeping the handle and delays in the slot's OpenUnit. A slot is detached before it is freed or
 * opened again. The environment variable ZVD can replace the calibrated delays; one parser serves
 * both the override and the notice about it.
 */
#include "units/selection.h"

#include "console/console.h"
#include "driver/driver.h"
#include "driver/unit_memory.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/interpreter.h"
#include "platform/environment.h"
#include "platform/warning.h"
#include "records/keyword_lookup.h"
#include "units/eprom_types.h"

namespace zv::units {

namespace {

using interp::CommandContext;
using interp::CommandResult;
constexpr CommandResult kDone = CommandResult::kDone;
constexpr CommandResult kFailed = CommandResult::kFailed;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of any length, kept as its low 16 bits; `wrapped` is set
// when it did not fit.
uint16_t read_decimal(const char*& p, bool& wrapped) {
    // Dropping the high bits at each step gives the same result as dropping them at the end: 65537
    // goes 6553, then 65537, kept as 1. The flag is set but not cleared here, so one flag can
    // cover two numbers.
    uint16_t v = 0;
    while (is_digit(*p)) {
        const unsigned next = v * 10u + static_cast<unsigned>(*p++ - '0');
        if (next > 0xFFFF) wrapped = true;
        v = static_cast<uint16_t>(next);
    }
    return v;
}

// ZVD holds the read delay, a comma and the latch delay, either one left
// out; anything else in it leaves both delays as calibrated.
struct DelayText {
    // Set when the whole text was used up; until then the other fields must not be applied.
    bool readable = false;
    bool wrapped = false;
    bool has_read = false;
    bool has_latch = false;
    uint16_t read = 0;
    uint16_t latch = 0;
};

DelayText read_delay_text(const char* text) {
    DelayText d;
    const char* p = text;
    if (is_digit(*p)) {
        d.has_read = true;
        d.read = read_decimal(p, d.wrapped);
    }
    // The comma may be missing only when no latch delay follows: read_decimal has taken every
    // digit, so "12" ends here, while ",5" gives a latch delay alone.
    if (*p == ',') ++p;
    if (is_digit(*p)) {
        d.has_latch = true;
        d.latch = read_decimal(p, d.wrapped);
    }
    // Text left over, as in "12,5x" or "12 5", makes the whole setting unreadable, even though
    // numbers were found before it.
    d.readable = *p == 0;
    return d;
}

// Needs RDelay and LDelay already filled from the attach, because a delay that ZVD leaves out is
// sent to the driver as it stands in `state`.
void apply_delay_override(driver::Driver& drv, OpenUnit& state) {
    const char* text = platform::get_env("ZVD");
    if (!text) return;
    const DelayText d = read_delay_text(text);
    if (!d.readable) return;
    if (d.has_read) state.RDelay = d.read;
    if (d.has_latch) state.LDelay = d.latch;
    drv.set_delays(state.Handle, state.RDelay, state.LDelay);
}

void report_open_failure(console::Console& con, const UnitRecord& record, bool memory_check_failed,
                         const driver::Driver& drv) {
    const uint16_t status = drv.status();
    console::console_print(con, "CANNOT ACCESS EMULATOR ON PORT %X UNIT %X\n", record.port, record.unit);
    // A failed memory check decides the message whatever the status says, since the unit did
    // attach and the port is not to blame.
    if (memory_check_failed || status == driver::kStatusUnitFailed) {
        console::console_print(con, "Emulator is NOT OPERATIONAL\a\n");
        return;
    }
    if (status == driver::kStatusPortMissing)
        console::console_print(con, "Parallel Port DOES NOT EXIST\a\n");
    else
        console::console_print(con, "Parallel Port is NOT OPERATIONAL\a\n");
    // A real port's device says why, and what usually puts it right: on
    // standard error, after the message it explains.
    if (!drv.attach_failure().empty()) {
        con.terminal.flush();
        platform::warn(drv.attach_failure());
    }
}

void detach(driver::Driver& drv, OpenUnit& state) {
    drv.detach(state.Handle);
    state.Handle = nullptr;
}

}  // namespace

// Returns true with the slot ready for use. On failure the slot's state is back to its defaults
// but its record is untouched, so the caller has to free it.
bool open_unit(driver::Driver& drv, interp::Interpreter& in, UnitSlot& slot) {
    const UnitRecord& record = slot.record;
    OpenUnit& state = slot.open;
    // The size in bytes over 128 gives the digits after 27: 1024 shows as 2708, 8192 as 2764 and
    // 65536 as 27512.
    interp::info_print(in, "Checking P%XU%X as 27%02u\n", record.port, record.unit, record.device_size / 128);
    // The driver takes a 16-bit size, so 65536 is passed as 0 and smaller sizes unchanged.
    state.Handle = drv.attach(record.port, record.unit, static_cast<uint16_t>(record.device_size % 65536));
    // The memory is checked only through a handle that was obtained; a null one means the attach
    // itself failed.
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
    // Comes after the copies above, which would otherwise overwrite the delays taken from ZVD.
    apply_delay_override(drv, state);
    drv.set_reset_level(state.Handle, record.reset_level);
    drv.load_compare_address(state.Handle, record.compare_address);
    return true;
}

// Gives an empty string when ZVD is unset or was applied as written. ZVD=65537,5 yields a notice
// that it is taken as 1,5.
std::string delay_override_notice() {
    const char* text = platform::get_env("ZVD");
    if (!text) return {};
    const DelayText d = read_delay_text(text);
    const std::string given = std::string("ZVD=") + text;
    if (!d.readable)
        return given + " is not read,latch in decimal: the calibrated delays are kept";
    if (!d.wrapped) return {};
    std::string taken = d.has_read ? std::to_string(d.read) : "";
    if (d.has_latch) taken += "," + std::to_string(d.latch);
    return given + " is taken as " + taken + ": a delay keeps its low 16 bits";
}

// Does not detach: the handle is simply cleared, so the driver must have let go of the unit first.
// The other record fields keep their old values.
void free_unit(UnitSlot& slot) {
    slot.record.port = 0;
    slot.record.unit = 0;
    slot.open = OpenUnit{};
}

namespace {

// In each of these enums the last name is the number of arguments, which the static_asserts below
// compare with the command's spec.
enum PortArg { kPortNumber, kPortArgs };
enum UnitArg { kUnitNumber, kUnitArgs };
enum TypeArg { kTypeKeyword, kTypeArgs };

CommandResult cmd_port(CommandContext& ctx) {
    const interp::ParsedArg* a = &ctx.named(kPortNumber);
    // The full value is tested before it is narrowed to 16 bits, so a large number cannot pass as
    // the port in its low bits.
    if (!is_valid_port(a->value)) {
        interp::command_error(ctx.interp, a->text, "INVALID PORT SELECTION\a\n");
        return kFailed;
    }
    ctx.header.port = static_cast<uint16_t>(a->value);
    return kDone;
}

CommandResult cmd_unit(CommandContext& ctx) {
    const interp::ParsedArg* a = &ctx.named(kUnitNumber);
    if (a->value > 3) {
        interp::command_error(ctx.interp, a->text, "INVALID UNIT SELECTION\a\n");
        return kFailed;
    }
    ctx.header.unit = static_cast<uint8_t>(a->value);
    return kDone;
}

// T alone opens the current slot again with the size it has; T with a type sets the size first.
// Both need the old handle detached, because open_unit stores a new one over it.
CommandResult cmd_type(CommandContext& ctx) {
    UnitSlot* slot = ctx.unit;
    const interp::ParsedArg* keyword = &ctx.named(kTypeKeyword);
    if (keyword->kind == interp::kAbsent) {
        if (!slot) {
            interp::command_error(ctx.interp, nullptr, "TYPE ARGUMENT IS REQUIRED FOR THIS PORT/UNIT\a\n");
            return kFailed;
        }
        detach(ctx.driver, slot->open);
    } else {
        const EpromType* row = records::keyword_lookup(keyword->text, kEpromTypes);
        if (!row) {
            interp::command_error(ctx.interp, keyword->text, "INVALID DEVICE TYPE KEYWORD\a\n");
            return kFailed;
        }
        if (slot) {
            detach(ctx.driver, slot->open);
            if (row->size == kRemoveUnit) {
                free_unit(*slot);
                return kDone;
            }
            slot->record.device_size = device_size_of(*row);
        } else {
            // Removing a unit that was not declared counts as done and takes no slot.
            if (row->size == kRemoveUnit) return kDone;
            // Looking up port 0, unit 0 finds a free slot, as free_unit marks them.
            slot = find_unit(ctx.units, 0, 0);
            if (!slot) {
                interp::command_error(ctx.interp, nullptr, "TOO MANY EMULATOR UNITS IN USE\a\n");
                return kFailed;
            }
            // Clears what an earlier unit may have left in the record, such as its reset level and
            // compare address.
            slot->record = UnitRecord{};
            slot->record.port = ctx.header.port;
            slot->record.unit = ctx.header.unit;
            slot->record.device_size = device_size_of(*row);
        }
    }
    // A failed open frees the slot even if the unit was declared before, so its type must then be
    // given again.
    if (!open_unit(ctx.driver, ctx.interp, *slot)) {
        free_unit(*slot);
        return kFailed;
    }
    return kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kPortCommand{'P', false, cmd_port, "V",
    "P<port>         select the port: 1-4 or a base address"};
static_assert(interp::spec_positions(kPortCommand.spec) == kPortArgs);
constexpr interp::CommandDescriptor kUnitCommand{'U', false, cmd_unit, "V",
    "U<unit>         select the unit on the port, 0-3"};
static_assert(interp::spec_positions(kUnitCommand.spec) == kUnitArgs);
constexpr interp::CommandDescriptor kTypeCommand{'T', false, cmd_type, "k",
    "T<type>         declare the unit's EPROM type (2708 ... 27512), T- removes it"};
static_assert(interp::spec_positions(kTypeCommand.spec) == kTypeArgs);

}  // namespace zv::units
