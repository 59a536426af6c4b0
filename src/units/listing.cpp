/*
 * Prints the table of units in use with the load arguments kept for each, and on request the
 * driver's values and a line of memory figures. cmd_list_units checks its keyword before it prints
 * anything, then walks the records; print_load_defaults folds the text that load_defaults builds.
 * Records and open states are parallel tables, so index i must mean the same unit in both.
 */
#include "units/listing.h"

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "driver/driver.h"
#include "features/feature_names.h"
#include "interp/args.h"
#include "interp/error_report.h"

// The linker defines these symbols; only their addresses mean anything, the start of the program
// image and the end of its code.
extern "C" char __executable_start;
extern "C" char etext;

namespace zv::units {

namespace {

using console::console_print;

constexpr std::size_t kPiece = 38;  // what fits beside the columns on a line

// The arguments of an L command that would repeat the unit's last load:
// fields left at 0 (a width of 1 too) leave only their commas, and only
// when a later field is shown.
std::string load_defaults(const UnitRecord& r) {
    // The length is bounded because a name may fill the field and leave no zero.
    std::string text(r.load_file, strnlen(r.load_file, kLoadFileSize));
    uint32_t fields[4] = {r.load_start, r.load_length, r.load_target, r.load_width};
    int skipped = 0;
    for (int i = 0; i < 4; ++i) {
        bool shown = i == 3 ? fields[i] > 1 : fields[i] != 0;
        if (!shown) {
            ++skipped;
            continue;
        }
        char piece[16];
        // A shown field brings its own comma and one for each field skipped before it: start 0 and
        // length 100 hex give ",,100". Four commas, eight hex digits and the zero make 13 bytes at
        // most.
        std::snprintf(piece, sizeof piece, "%.*s%lX", skipped + 1, ",,,,,", static_cast<unsigned long>(fields[i]));
        text += piece;
        skipped = 0;
    }
    return text;
}

void print_load_defaults(const UnitRecord& r) {
    if (r.load_file[0] == 0) {
        console_print("(none)\n");
        return;
    }
    std::string text = load_defaults(r);
    const char* p = text.c_str();
    while (std::strlen(p) > kPiece) {
        // The columns before this text take 41 characters, so further pieces line up under the
        // first and a full line is 41 + 38 = 79 wide. A rest of exactly 38 is left to the last
        // print.
        console_print("%.*s\n%*s", static_cast<int>(kPiece), p, 41, "");
        p += kPiece;
    }
    console_print("%s\n", p);
}

unsigned kilobytes(uintptr_t bytes) { return static_cast<unsigned>(bytes / 1024); }

// The memory line: code size, heap in use and stack limit in KB, memory
// the system has available in MB, and the memory images attached.
void print_memory_line(const OpenUnitTable& states) {
    unsigned images = 0;
    for (const OpenUnit& s : states) images += s.Handle != nullptr;
    unsigned code = kilobytes(reinterpret_cast<uintptr_t>(&etext) - reinterpret_cast<uintptr_t>(&__executable_start));
    struct mallinfo2 heap = mallinfo2();
    rlimit stack{};
    // An unlimited stack, or a failed query, shows as 0.
    unsigned stack_kb = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                            ? kilobytes(stack.rlim_cur)
                            : 0;
    unsigned long available_mb = 0;
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        // The value is in kB and becomes MB below; without the line it stays 0.
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %lu kB", &available_mb) == 1) break;
        std::fclose(f);
        available_mb /= 1024;
    }
    console_print("\nCS: %04X  DS: %04X  SS: %04X  FREE: %04lX at %04X\n", code, kilobytes(heap.uordblks), stack_kb,
                  available_mb, images);
}

}  // namespace

interp::CommandResult cmd_list_units(UnitRecord* record, OpenUnit*, ConfigHeader& header, uint16_t,
                                     UnitTable& units, OpenUnitTable& states, const char*) {
    const interp::ParsedArg* keyword = interp::arg(0);
    bool diagnostic = false;
    if (keyword->kind != interp::kAbsent) {
        if (std::strcmp(keyword->text, "????") != 0) {
            interp::command_error("INVALID KEYWORD FOR THIS COMMAND\a\n", keyword->text);
            return interp::kFailed;
        }
        diagnostic = true;
    }
    console_print("\nActive Units\n\nPort Unit EPROM Reset    Compare Active  Load\n"
                  "No.  No.  Type  Inactive Address Feature Defaults\n\n");
    driver::Driver& drv = driver::the_driver();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const UnitRecord& r = units[i];
        if (r.port == 0) continue;
        char digits[16];
        // Bytes / 128 is the size in kilobits, which ends the type number: 1024 gives 08 for a
        // 2708, 65536 gives 512 for a 27512.
        std::snprintf(digits, sizeof digits, "%02u", r.device_size / 128);
        console_print("%-5X%-5X27%-4s%-9s%04X    %-8s", r.port, r.unit, digits, r.reset_level ? "HIGH" : "LOW",
                      r.compare_address, features::feature_name(r.feature));
        print_load_defaults(r);
        if (diagnostic) {
            const OpenUnit& s = states[i];
            console_print("     Handle: %X   PortAdrs: %X   RDelay: %u   LDelay:   %u   Level: %u\n",
                          static_cast<unsigned>(drv.handle_index(s.Handle)) & 0xFFFF, s.PortAdrs, s.RDelay, s.LDelay,
                          s.Level);
        }
    }
    // With no record for the current port and unit, the pair still gets a line.
    if (!record) console_print("%-5X%-5X(none)\n", header.port, header.unit);
    if (diagnostic) print_memory_line(states);
    return interp::kDone;
}

}  // namespace zv::units
