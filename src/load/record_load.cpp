#include "load/record_load.h"

#include "console/console.h"
#include "interp/error_report.h"
#include "interp/interpreter.h"
#include "load/every_nth.h"
#include "load/load_messages.h"
#include "load/load_sink.h"
#include "load/record_text.h"

namespace zv::load {

namespace {

constexpr uint32_t kPollEvery = 10;  // records between cancel polls

enum class AfterEnd { nothing, data, stopped, cancelled };

// What follows the end record: nothing but separators up to the end of the
// file or a Ctrl-Z, or more data. The rest can be long (gigabytes of a
// sparse file's holes) or a stream that keeps the load waiting: each piece
// polls for Ctrl-C.
// Adds what a buffered write corrected to the tally; false after reporting
// the byte that would not take.
bool tallied(interp::Interpreter& in, const driver::WriteResult& written, LoadTally& tally) {
    tally.corrected += written.corrected;
    if (written.ok) return true;
    interp::report_uncorrectable_write(in, written.failing_address);
    return false;
}

AfterEnd after_end(interp::CommandContext& ctx, LoadBuffer& b) {
    for (;;) {
        while (b.pos < b.end && is_separator(b.bytes[b.pos])) ++b.pos;
        if (b.pos < b.end) return b.bytes[b.pos] == kCtrlZ ? AfterEnd::nothing : AfterEnd::data;
        if (console::check_cancel(ctx.console)) return AfterEnd::cancelled;
        if (refill(b) == 0) return report_source_stopped(ctx.interp, *b.source) ? AfterEnd::stopped : AfterEnd::nothing;
    }
}

}  // namespace

LoadWindow window_of(const LoadParams& p) {
    // Computed wide: a window that would reach past the last 32-bit file
    // address ends there instead of wrapping round below its start.
    uint64_t end = 0xFFFFFFFFu;
    if (p.length != 0) {
        const uint64_t wide = uint64_t{p.start} + uint64_t{p.length} * p.width - 1;
        if (wide < end) end = wide;
    }
    return {p.start, static_cast<uint32_t>(end), p.target, p.width < 1 ? 1u : p.width};
}

Placement place_record(const LoadWindow& w, uint32_t address, uint8_t* data, uint32_t count) {
    Placement none;
    if (count == 0) return none;
    // The record's last byte, in wide arithmetic so that a record at the
    // top of the address space does not seem to end below its start.
    const uint64_t a = address;
    const uint64_t e = a + count - 1;
    if (e < w.start || a > w.end) return none;
    const uint64_t skip = a < w.start ? w.start - a : 0;
    uint64_t taken = count - skip;
    if (e > w.end) taken -= e - w.end;
    const uint64_t first = a + skip;  // file address of the first byte taken
    Placement p;
    p.first = static_cast<std::size_t>(skip);
    if (w.width <= 1) {
        p.count = static_cast<uint32_t>(taken);
        p.destination = w.target + (first - w.start);
        return p;
    }
    const uint64_t r = (first - w.start) % w.width;
    const uint64_t step = r == 0 ? 0 : w.width - r;  // to the next selected file address
    if (step >= taken) return none;
    p.first = static_cast<std::size_t>(skip + step);
    uint8_t* from = data + p.first;
    p.count = every_nth(from, from, static_cast<uint32_t>(taken - step), w.width).count;
    p.destination = w.target + (first + step - w.start) / w.width;
    return p;
}

LoadOutcome record_load(interp::CommandContext& ctx, LoadSink& sink, RecordReader& reader, const LoadParams& p,
                        LoadTally& tally) {
    interp::Interpreter& in = ctx.interp;
    constexpr LoadOutcome failed = LoadOutcome::failed;
    print_load_description(in, reader.kind_name(), sink.verb(), p.start, p.length, p.target, p.width);

    const LoadWindow window = window_of(p);
    sink.begin();
    reader.restart();
    tally = LoadTally{};

    Record record;
    uint32_t segment_base = 0;
    uint32_t linear_base = 0;
    bool cancelled = false;
    bool ended = false;
    uint32_t polled_records = 0;
    for (;;) {
        if (!reader.next(record, false)) break;
        if (record.kind == RecordKind::end) {
            ended = true;
            break;
        }
        switch (record.kind) {
            case RecordKind::start_address:
                console::console_print(ctx.console, "Start Address: %02X%02X%02X%02X\n", record.data[0],
                                       record.data[1], record.data[2], record.data[3]);
                break;
            case RecordKind::segment_base:
                segment_base = (uint32_t{record.data[0]} << 8 | record.data[1]) << 4;
                break;
            case RecordKind::linear_base:
                linear_base = (uint32_t{record.data[0]} << 8 | record.data[1]) << 16;
                break;
            case RecordKind::sign_on:
                console::console_print(ctx.console, "Sign On: \"%.*s\"\n", static_cast<int>(record.count),
                                       reinterpret_cast<const char*>(record.data));
                break;
            case RecordKind::data: {
                const uint32_t address = segment_base + linear_base + record.address;
                const Placement put = place_record(window, address, record.data, record.count);
                if (put.count == 0) break;
                if (put.destination + put.count > sink.size()) {
                    if (!tallied(in, sink.flush(), tally)) return failed;
                    interp::command_error(in, nullptr, "LOAD ATTEMPTED OUTSIDE OF EMULATED DEVICE (Line #%u)\a\n",
                                          static_cast<unsigned>(reader.record_number()));
                    return failed;
                }
                if (!tallied(in,
                             sink.add(static_cast<uint16_t>(put.destination), record.data + put.first,
                                      static_cast<uint16_t>(put.count)),
                             tally))
                    return failed;
                tally.bytes_loaded.value += put.count;
                break;
            }
            case RecordKind::end:
            case RecordKind::ignored:
                break;
        }
        if (++polled_records % kPollEvery == 0) {
            if (console::check_cancel(ctx.console)) {
                cancelled = true;
                break;
            }
            const LoadBuffer& b = reader.buffer();
            console::progress_update(ctx.console, b.front_offset + b.pos);
        }
    }

    if (!tallied(in, sink.flush(), tally)) return failed;
    // A read that failed cut the record short: that is what to report,
    // not the record as it was cut.
    const LoadSource& source = *reader.buffer().source;
    if (!ended && !cancelled && report_source_stopped(in, source)) {
        if (source.state == LoadSource::State::failed) return failed;
        cancelled = true;
    }
    if (cancelled) {
        sink.incomplete(in, tally.bytes_loaded, tally.corrected);
        return LoadOutcome::cancelled;
    }
    if (!ended) {
        interp::command_error(in, nullptr, "LOAD FAILURE: %s (Line #%u)\a\n", reader.failure(),
                              static_cast<unsigned>(reader.record_number()));
        return failed;
    }
    if (reader.has_program_entry())
        console::console_print(ctx.console, "Program Entry: %06lX\n", static_cast<unsigned long>(record.address));
    const bool good = sink.completed(in, tally.corrected, tally.bytes_loaded);
    switch (after_end(ctx, reader.buffer())) {
        case AfterEnd::data:
            console::console_print(ctx.console,
                                   "WARNING: MORE DATA EXISTS IN %s FILE FOLLOWING EOF  RECORD (Line #%u) IGNORED\n",
                                   reader.kind_name(), static_cast<unsigned>(reader.record_number()));
            break;
        case AfterEnd::cancelled:
            return LoadOutcome::cancelled;
        case AfterEnd::stopped:
            return reader.buffer().source->state == LoadSource::State::cancelled ? LoadOutcome::cancelled : failed;
        case AfterEnd::nothing:
            break;
    }
    return good ? LoadOutcome::completed : failed;
}

}  // namespace zv::load
