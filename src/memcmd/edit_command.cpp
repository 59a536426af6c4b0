// E: look at and change single bytes, typed one by one or given as a list.
#include <cstdint>

#include "console/console.h"
#include "driver/unit_memory.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/info_print.h"
#include "interp/interpreter.h"
#include "memcmd/edit_command.h"
#include "memcmd/entry_field.h"
#include "memcmd/memory_range.h"
#include "memcmd/memory_state.h"

namespace zv::memcmd {

using interp::CommandContext;
using interp::CommandResult;
using interp::ParsedArg;

namespace {

// The data bytes repeat from kEditData to the end of the line.
enum EditArg { kEditStart, kEditData, kEditArgs };

constexpr int kBytesPerLine = 8;

bool write_block(CommandContext& ctx, const driver::UnitMemory& memory, uint16_t address, const uint8_t* bytes,
                 uint16_t count, driver::CorrectedCount& corrected) {
    const driver::WriteResult written = memory.verified_write(address, bytes, count);
    corrected += written.corrected;
    if (written.ok) return true;
    interp::report_uncorrectable_write(ctx.interp, written.failing_address);
    return false;
}

// Every item is checked before the first byte is written. False after the
// error report; otherwise `address` is where the data ended.
bool edit_data_list(CommandContext& ctx, uint16_t start, uint16_t& address, driver::CorrectedCount& corrected) {
    const driver::UnitMemory memory = ctx.memory();
    uint32_t count = 0;
    for (int i = kEditData; const ParsedArg* a = ctx.arg(i); ++i) {
        if (a->kind == interp::kValue) {
            const int32_t v = static_cast<int32_t>(a->value);
            if (v < -128 || v > 255) {
                interp::command_error(ctx.interp, a->text, "INVALID DATA ARGUMENT, 00 - FF REQUIRED\a\n");
                return false;
            }
            count += 1;
        } else if (a->kind == interp::kString) {
            count += a->value;
        } else {
            count += 1;
        }
    }
    if (uint32_t{start} + count > memory.size()) {
        interp::command_error(ctx.interp, nullptr, "DATA EXTENDS PAST END OF DEFINED DEVICE\a\n");
        return false;
    }
    uint32_t at = start;
    for (int i = kEditData; const ParsedArg* a = ctx.arg(i); ++i) {
        if (a->kind == interp::kValue) {
            const uint8_t byte = static_cast<uint8_t>(a->value);
            if (!write_block(ctx, memory, static_cast<uint16_t>(at), &byte, 1, corrected)) return false;
            at += 1;
        } else if (a->kind == interp::kString) {
            if (!write_block(ctx, memory, static_cast<uint16_t>(at), reinterpret_cast<const uint8_t*>(a->data),
                             static_cast<uint16_t>(a->value), corrected))
                return false;
            at += a->value;
        } else {
            at += 1;  // an empty place keeps its byte
        }
    }
    address = static_cast<uint16_t>(at & (memory.size() - 1));
    return true;
}

enum class EditEnd { kFailed, kDone, kCancelled };

// One line of up to eight bytes after another, each written back as the
// line ends, until Enter or Ctrl-C. `address` follows the line being shown.
EditEnd edit_interactive(CommandContext& ctx, uint16_t& address, driver::CorrectedCount& corrected) {
    console::Console& con = ctx.console;
    const driver::UnitMemory memory = ctx.memory();
    const uint32_t size = memory.size();
    for (;;) {
        console::console_print(con, "%04X:   ", address);
        EntryField field;
        uint8_t row[kBytesPerLine];
        int n = 0;
        uint8_t key = 0;
        for (;;) {
            memory.read(static_cast<uint16_t>(address + n), &row[n], 1);
            console::console_print(con, "%02X=", row[n]);
            int shown = 0;
            key = read_entry_field(con, field, shown);
            if (key == kFieldSpace || key == kFieldEnter) {
                if (field.has_value()) row[n] = field.value();
                // Back to the start of the field; the final value covers
                // what was typed.
                console::console_print(con, "%.*s%02X   ", shown, "\b\b\b\b\b\b\b\b", row[n]);
                field.clear();
                if (key == kFieldEnter || n == kBytesPerLine - 1 || uint32_t{address} + n + 1 >= size) break;
                ++n;
            } else if (key == kFieldBackspace) {
                if (n > 0) {
                    // Blank the previous byte's value and this prompt, and
                    // open the previous byte again with what it was given.
                    console::console_put_text(con, "\b\b\b\b\b\b\b\b        \b\b\b\b\b\b\b\b");
                    --n;
                    field.set(row[n]);
                }
                console::console_put_text(con, "\b\b\b");
            } else {
                break;  // Ctrl-C
            }
        }
        console::console_print(con, "\n");
        if (key == kFieldCancel) {
            console::console_write(con, "[CANCELLED]\n");
            return EditEnd::kCancelled;
        }
        const uint16_t count = static_cast<uint16_t>(n + 1);
        if (!write_block(ctx, memory, address, row, count, corrected)) return EditEnd::kFailed;
        address = static_cast<uint16_t>((address + count) & (size - 1));
        if (key == kFieldEnter) return EditEnd::kDone;
    }
}

CommandResult cmd_edit(CommandContext& ctx) {
    EditChain& chain = ctx.states.get<MemoryState>().edit;
    const bool joins = static_cast<uint16_t>(chain.chain_number + 1) == ctx.command_number;
    // Stored at once, so that an Edit of the chain that fails keeps it.
    if (joins) chain.chain_number = ctx.command_number;

    const ParsedArg* start_arg = ctx.arg(kEditStart);
    uint16_t start = chain.continuation;
    if (!interp::given(start_arg)) {
        if (!joins) {
            interp::command_error(ctx.interp, nullptr,
                                  "START ARGUMENT REQUIRED, LAST COMMAND WAS NOT A SUCCESSFUL EDIT\a\n");
            return CommandResult::kFailed;
        }
    } else {
        if (start_arg->value >= ctx.memory().size()) {
            interp::command_error(ctx.interp, start_arg->text, "INVALID START ARGUMENT\a\n");
            return CommandResult::kFailed;
        }
        start = static_cast<uint16_t>(start_arg->value);
    }

    bool data_list = false;
    for (int i = kEditData; const ParsedArg* a = ctx.arg(i); ++i) data_list = data_list || interp::given(a);

    driver::CorrectedCount corrected;
    uint16_t address = start;
    EditEnd end = EditEnd::kDone;
    if (data_list) {
        if (!edit_data_list(ctx, start, address, corrected)) return CommandResult::kFailed;
    } else {
        end = edit_interactive(ctx, address, corrected);
        if (end == EditEnd::kFailed) return CommandResult::kFailed;
    }

    if (corrected.value != 0)
        interp::info_print(ctx.interp, "Edit Completed with #%lu corrected RAM write error(s)\n",
                           static_cast<unsigned long>(corrected.value));
    chain.continuation = address;
    chain.chain_number = ctx.command_number;
    return end == EditEnd::kCancelled ? CommandResult::kFailed : CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kEditCommand{'E', true, cmd_edit, "vd*",
                                                 "E<start>,...    edit memory byte by byte, or store a list of data"};
static_assert(interp::spec_positions(kEditCommand.spec) == kEditArgs);

}  // namespace zv::memcmd
