#include "units/list_units_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "driver/driver.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/file_names.h"
#include "settings/features.h"
#include "units/config.h"
#include "units/eprom_types.h"
#include "units/reset_line.h"

namespace zv::units {

namespace {

using console::Console;
using console::console_print;

constexpr std::size_t kPiece = 38;  // what fits beside the columns on a line

// The arguments of an L command that would repeat the unit's last load:
// fields left at 0 (a width of 1 too) leave only their commas, and only
// when a later field is shown.
std::string load_defaults(const UnitRecord& r) {
    std::string text = interp::typed_form(std::string(r.load_file, strnlen(r.load_file, kLoadFileSize)));
    uint32_t fields[4] = {r.load_start, r.load_length, r.load_target, r.load_width};
    int skipped = 0;
    for (int i = 0; i < 4; ++i) {
        bool shown = i == 3 ? fields[i] > 1 : fields[i] != 0;
        if (!shown) {
            ++skipped;
            continue;
        }
        char piece[16];
        std::snprintf(piece, sizeof piece, "%.*s%lX", skipped + 1, ",,,,,", static_cast<unsigned long>(fields[i]));
        text += piece;
        skipped = 0;
    }
    return text;
}

void print_load_defaults(Console& con, const UnitRecord& r) {
    if (r.load_file[0] == 0) {
        console_print(con, "(none)\n");
        return;
    }
    std::string text = load_defaults(r);
    const char* p = text.c_str();
    while (std::strlen(p) > kPiece) {
        console_print(con, "%.*s\n%*s", static_cast<int>(kPiece), p, 41, "");
        p += kPiece;
    }
    console_print(con, "%s\n", p);
}

// The memory line, the same in every run so that a transcript with it
// repeats: the largest unit image and the driver's write-combining buffer
// in KB, the entries of the driver's handle table, the unit slots of the
// settings, and the memory images attached now.
void print_memory_line(Console& con, const settings::UnitSlots& units) {
    unsigned images = 0;
    for (const settings::UnitSlot& slot : units) images += slot.open.Handle != nullptr;
    uint32_t largest = 0;
    for (const EpromType& type : kEpromTypes)
        if (type.size != kRemoveUnit) largest = std::max(largest, device_size_of(type));
    console_print(con, "\nCS: %04X  DS: %04X  SS: %04X  FREE: %04X at %04X\n", static_cast<unsigned>(largest / 1024),
                  static_cast<unsigned>(driver::kWriteBufferSize / 1024), static_cast<unsigned>(driver::kHandleCount),
                  static_cast<unsigned>(settings::kUnitCount), images);
}

enum ListArg { kListKeyword, kListArgs };

interp::CommandResult cmd_list_units(interp::CommandContext& ctx) {
    Console& con = ctx.console;
    const interp::ParsedArg& keyword = ctx.named(kListKeyword);
    bool diagnostic = false;
    if (keyword.kind != interp::kAbsent) {
        if (std::strcmp(keyword.text, "????") != 0) {
            interp::report_invalid_keyword(ctx.interp, keyword.text);
            return interp::CommandResult::kFailed;
        }
        diagnostic = true;
    }
    console_print(con,
                  "\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
                  "No.  No.  Type  Inactive Address Feature Defaults\n\n");
    driver::Driver& drv = ctx.driver;
    for (std::size_t i = 0; i < ctx.units.size(); ++i) {
        const UnitRecord& r = ctx.units[i].record;
        if (r.port == 0) continue;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02u", r.device_size / 128);
        console_print(con, "%-5X%-5X27%-4s%-9s%04X    %-8s", r.port, r.unit, digits, level_name(r.reset_level),
                      r.compare_address, settings::feature_name(r.feature));
        print_load_defaults(con, r);
        if (diagnostic) {
            const OpenUnit& s = ctx.units[i].open;
            console_print(con, "     Handle: %X   PortAdrs: %X   RDelay: %u   LDelay:   %u   Level: %u\n",
                          static_cast<unsigned>(drv.handle_index(s.Handle)) & 0xFFFF, s.PortAdrs, s.RDelay, s.LDelay,
                          s.Level);
        }
    }
    if (!ctx.unit) console_print(con, "%-5X%-5X(none)\n", ctx.header.port, ctx.header.unit);
    if (diagnostic) print_memory_line(con, ctx.units);
    return interp::CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kListUnitsCommand{
    '?', false, cmd_list_units, "k", "?               list the declared units (????? with the driver's values)"};
static_assert(interp::spec_positions(kListUnitsCommand.spec) == kListArgs);

}  // namespace zv::units
