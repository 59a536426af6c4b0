/*
 * Prints each value given in hexadecimal and decimal, going through the arguments twice: once to
 * find the column widths, once to print, so that the equals signs line up.
 */
#include "util/calculator_command.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "interp/args.h"

namespace zv::util {

using interp::CommandContext;
using interp::CommandResult;
using interp::kAbsent;
using interp::ParsedArg;

namespace {

// One value is required; more repeat from kMoreValues to the end of the line.
enum CalculatorArg { kFirstValue, kMoreValues, kCalculatorArgs };

CommandResult cmd_calculator(CommandContext& ctx) {
    int text_width = 0;
    int hex_width = 2;
    for (int i = kFirstValue; const ParsedArg* a = ctx.arg(i); ++i) {
        if (a->kind == kAbsent) continue;
        text_width = std::max(text_width, static_cast<int>(std::strlen(a->text)));
        // The width only grows, in steps of two digits: 0x12345 raises it to 4 and then 6, and a
        // later small value leaves it there.
        if (a->value > 0xFF) hex_width = std::max(hex_width, 4);
        if (a->value > 0xFFFF) hex_width = std::max(hex_width, 6);
        if (a->value > 0xFFFFFF) hex_width = 8;
    }
    for (int i = kFirstValue; const ParsedArg* a = ctx.arg(i); ++i) {
        if (a->kind == kAbsent) continue;
        // The decimal is the signed reading of the low 32 bits, so FFFFFFFF shows as #-1; the
        // int32_t step is needed where long has 64 bits.
        console::console_print(ctx.console, "%-*s = %-*lX = #%ld\n", text_width, a->text, hex_width,
                               static_cast<unsigned long>(a->value), static_cast<long>(static_cast<int32_t>(a->value)));
    }
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kCalculatorCommand{'=', false, cmd_calculator, "Vv*",
                                                       "=<value>,...    show values in hexadecimal and decimal"};
static_assert(interp::spec_positions(kCalculatorCommand.spec) == kCalculatorArgs);

}  // namespace zv::util
