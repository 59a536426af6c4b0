// D: memory as hex bytes and characters, one address-labelled line at a time.
#include <algorithm>

#include "console/console.h"
#include "driver/unit_memory.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/interpreter.h"
#include "memcmd/dump_command.h"

namespace zv::memcmd {

using interp::CommandContext;
using interp::CommandResult;

namespace {

// 6 columns of address label, 18 * 3 of hex pairs, 1 space and 18 characters make the 79.
constexpr uint32_t kMaxLineBytes = 18;  // 79 columns

// False for an argument left out, which makes cmd_dump fall back on the remembered setting.
bool value_given(const interp::ParsedArg* a) { return a && a->kind == interp::kValue; }

// k bytes from `address` on, going on at 0 past the device end.
void read_wrapping(const driver::UnitMemory& memory, uint8_t* bytes, uint16_t address, uint32_t k) {
    const uint32_t size = memory.size();
    // With a size of 0x8000, 16 bytes from 0x7FFA are read as 6 up to the end and 10 from 0. An
    // address equal to the size, which cmd_dump lets through, takes all its bytes from 0.
    const uint32_t before_end = address < size ? std::min(k, size - address) : 0;
    if (before_end) memory.read(address, bytes, static_cast<uint16_t>(before_end));
    if (k > before_end) memory.read(0, bytes + before_end, static_cast<uint16_t>(k - before_end));
}

// `m` is the byte count of the dump's fullest line. It must not be less than `k`, or the unsigned
// padding count below wraps.
void print_line(CommandContext& ctx, uint16_t address, const uint8_t* bytes, uint32_t k, uint32_t m) {
    static const char kHex[] = "0123456789ABCDEF";
    // The address, the hex pairs, padding so that a short line's characters
    // stand in the column of a full line's, the characters. Built by hand:
    // a dump is the heaviest output there is.
    char line[6 + kMaxLineBytes * 3 + 1 + kMaxLineBytes + 2];
    char* p = line;
    for (int shift = 12; shift >= 0; shift -= 4) *p++ = kHex[(address >> shift) & 0xF];
    *p++ = ':';
    *p++ = ' ';
    for (uint32_t i = 0; i < k; ++i) {
        *p++ = kHex[bytes[i] >> 4];
        *p++ = kHex[bytes[i] & 0xF];
        *p++ = ' ';
    }
    // With m = 16 and k = 4 this writes 3 * 12 + 1 = 37 spaces; a full line gets the single
    // separating one.
    for (uint32_t i = 0; i < 3 * (m - k) + 1; ++i) *p++ = ' ';
    // Bytes outside printable ASCII become dots, so a zero byte in memory cannot end the string
    // early.
    for (uint32_t i = 0; i < k; ++i) *p++ = bytes[i] >= 0x20 && bytes[i] <= 0x7E ? static_cast<char>(bytes[i]) : '.';
    *p++ = '\n';
    *p = 0;
    console::console_write(ctx.console, line);
}

enum DumpArg { kDumpStart, kDumpLength, kDumpWidth, kDumpArgs };

CommandResult cmd_dump(CommandContext& ctx) {
    const driver::UnitMemory memory = ctx.memory();
    const uint32_t size = memory.size();
    settings::ConfigHeader& header = ctx.header;

    const interp::ParsedArg* a = ctx.arg(kDumpStart);
    uint32_t start = ctx.unit->record.dump_address > size ? 0 : ctx.unit->record.dump_address;
    if (value_given(a)) {
        if (a->value > size) {
            interp::command_error(ctx.interp, a->text, "INVALID START ARGUMENT\a\n");
            return CommandResult::kFailed;
        }
        start = a->value;
    }

    a = ctx.arg(kDumpLength);
    // A remembered length of 0, or one larger than this device, gives way to 128. A typed length
    // has no such upper limit: the dump goes round the device again.
    uint32_t length = header.dump_length == 0 || header.dump_length > size ? 128 : header.dump_length;
    if (value_given(a)) {
        if (a->value < 1) {
            interp::command_error(ctx.interp, a->text, "INVALID LENGTH ARGUMENT\a\n");
            return CommandResult::kFailed;
        }
        length = a->value;
    }

    a = ctx.arg(kDumpWidth);
    uint32_t width = header.dump_width == 0 ? 16 : header.dump_width;
    if (value_given(a)) {
        // The remembered width has 16 bits, so the 64 KB device's own size
        // does not fit it and is refused as well.
        if (a->value < 1 || a->value > size || a->value > 0xFFFF) {
            interp::command_error(ctx.interp, a->text, "INVALID WIDTH ARGUMENT\a\n");
            return CommandResult::kFailed;
        }
        width = a->value;
    }
    // Stored only after all three arguments have passed, so a refused command leaves the
    // remembered width and length as they were.
    header.dump_width = static_cast<uint16_t>(width);
    header.dump_length = length;

    // Taking the length in as well keeps a dump shorter than one row from being padded: 5 bytes at
    // width 16 give m = 5.
    const uint32_t m = std::min({length, width, kMaxLineBytes});
    // Wraps the address by masking, which relies on the size being a power of two: 0x8000 gives
    // 0x7FFF.
    const uint16_t mask = static_cast<uint16_t>(size - 1);
    uint16_t address = static_cast<uint16_t>(start);
    uint32_t remaining = length;
    uint8_t bytes[kMaxLineBytes];
    while (remaining) {
        // One pass is one row of `width` bytes, split when it exceeds a line: width 32 prints
        // lines of 18 and 14 bytes, and the next row starts on a new line.
        for (uint32_t in_row = 0; in_row < width && remaining;) {
            const uint32_t k = std::min({kMaxLineBytes, width - in_row, remaining});
            read_wrapping(memory, bytes, address, k);
            print_line(ctx, address, bytes, k, m);
            address = static_cast<uint16_t>((address + k) & mask);
            remaining -= k;
            in_row += k;
            // Polled after the address has moved on, so a cancelled dump resumes at the first byte
            // not yet shown.
            if (console::check_cancel(ctx.console)) {
                ctx.unit->record.dump_address = address;
                return CommandResult::kFailed;
            }
        }
    }
    // The next D without a start goes on from here: start 0 and length 128 leave 0x80.
    ctx.unit->record.dump_address = address;
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kDumpCommand{'D', true, cmd_dump, "vvv",
                                                 "D<start>,...    dump memory as hex and characters"};
static_assert(interp::spec_positions(kDumpCommand.spec) == kDumpArgs);

}  // namespace zv::memcmd
