/*
 * Declares, reopens or removes the current unit through the T command. An existing slot is
 * detached first, then freed or passed to open_unit; without one, a free slot is filled from the
 * port and unit in ctx.header. A slot whose opening fails is freed, so none stays declared without
 * being open after the command.
 */
#include "units/type_command.h"

#include "driver/driver.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "units/config.h"
#include "units/eprom_types.h"
#include "units/open_unit.h"

namespace zv::units {

using interp::CommandContext;
using interp::CommandResult;

namespace {

constexpr CommandResult kDone = CommandResult::kDone;
constexpr CommandResult kFailed = CommandResult::kFailed;

enum TypeArg { kTypeKeyword, kTypeArgs };

void detach(driver::Driver& drv, OpenUnit& state) {
    drv.detach(state.Handle);
    // Cleared so that the slot does not keep a handle the driver has been told to detach.
    state.Handle = nullptr;
}

CommandResult cmd_type(CommandContext& ctx) {
    UnitSlot* slot = ctx.unit;
    const interp::ParsedArg& keyword = ctx.named(kTypeKeyword);
    if (keyword.kind == interp::kAbsent) {
        if (!slot) {
            interp::command_error(ctx.interp, nullptr, "TYPE ARGUMENT IS REQUIRED FOR THIS PORT/UNIT\a\n");
            return kFailed;
        }
        detach(ctx.driver, slot->open);
    } else {
        // The lookup is given the error text, so a null row needs no further message here.
        const EpromType* row = interp::find_keyword(ctx.interp, keyword.text, kEpromTypes,
                                                    "INVALID DEVICE TYPE KEYWORD\a\n");
        if (!row) return kFailed;
        if (slot) {
            detach(ctx.driver, slot->open);
            if (row->size == kRemoveUnit) {
                free_unit(*slot);
                return kDone;
            }
            slot->record.device_size = device_size_of(*row);
        } else {
            if (row->size == kRemoveUnit) return kDone;
            // Port 0 with unit 0 is the mark of a free slot; null means the table is full.
            slot = find_unit(ctx.units, 0, 0);
            if (!slot) {
                interp::command_error(ctx.interp, nullptr, "TOO MANY EMULATOR UNITS IN USE\a\n");
                return kFailed;
            }
            slot->record = UnitRecord{};
            slot->record.port = ctx.header.port;
            slot->record.unit = ctx.header.unit;
            slot->record.device_size = device_size_of(*row);
        }
    }
    if (!open_unit(ctx.driver, ctx.interp, *slot)) {
        free_unit(*slot);
        return kFailed;
    }
    return kDone;
}

}  // namespace

// A constexpr object is private to its file by default; the extern declaration in the header lets
// other files use this one.
constexpr interp::CommandDescriptor kTypeCommand{
    'T', false, cmd_type, "k", "T<type>         declare the unit's EPROM type (2708 ... 27512), T- removes it"};
static_assert(interp::spec_positions(kTypeCommand.spec) == kTypeArgs);

}  // namespace zv::units
