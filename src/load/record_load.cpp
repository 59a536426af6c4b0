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

enum class AfterEnd { kNothing, kData, kStopped };

enum class Written { kDone, kStopped, kFailed };

// Adds what a buffered write corrected to the tally; `kFailed` after
// reporting the byte that would not take, `kStopped` when the write's poll
// cut it short (the cancel has been shown).
Written tallied(interp::Interpreter& in, const driver::WriteResult& written, LoadTally& tally) {
    tally.corrected += written.corrected;
    if (!written.ok) {
        interp::report_uncorrectable_write(in, written.failing_address);
        return Written::kFailed;
    }
    return written.stopped ? Written::kStopped : Written::kDone;
}

// What follows the end record: nothing but separators up to the end of the
// file or a Ctrl-Z, or more data. The load is complete by then. The look
// takes what the buffer holds and one more piece as they come; only a rest
// longer than that (gigabytes of a sparse file's holes), or a stream that
// keeps it waiting, polls for Ctrl-C, which then just ends the look.
AfterEnd after_end(interp::CommandContext& ctx, LoadBuffer& b) {
    console::Console& con = ctx.console;
    b.source->set_cancel_poll([&con] { return console::quiet_cancel(con); });
    for (bool first = true;; first = false) {
        while (b.pos < b.end && is_separator(b.bytes[b.pos])) ++b.pos;
        if (b.pos < b.end) return b.bytes[b.pos] == kCtrlZ ? AfterEnd::kNothing : AfterEnd::kData;
        // A piece that did not fill the buffer ended the file, or what a
        // stream had; a wait for more polls as it waits.
        if (!first && b.end == kLoadBufferSize && console::quiet_cancel(con)) return AfterEnd::kNothing;
        if (refill(b) == 0) {
            if (b.source->state == LoadSource::State::kCancelled) return AfterEnd::kNothing;
            return report_source_stopped(ctx.interp, *b.source) ? AfterEnd::kStopped : AfterEnd::kNothing;
        }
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
    console::Console& con = ctx.console;
    constexpr LoadOutcome failed = LoadOutcome::kFailed;
    print_load_description(in, reader.kind_name(), sink.verb(), p.start, p.length, p.target, p.width);

    // On a terminal a buffered block, every copy of a small device written
    // in it, polls as it goes: it takes seconds on a slow port. A script's
    // keys are all in hand, so it keeps its poll every tenth record.
    const driver::WritePoll poll = [&](uint32_t step, uint32_t steps) {
        const LoadBuffer& b = reader.buffer();
        return console::check_cancel_within(con, b.front_offset + b.pos, 0, step, steps);
    };
    const bool live = !con.terminal.keys_scripted();
    const LoadWindow window = window_of(p);
    sink.begin(live ? &poll : nullptr);
    // The poll lives in this frame: the sink lets go of it, and of what it
    // may still hold, however the load ends.
    struct BufferedWrites {
        LoadSink& sink;
        ~BufferedWrites() { sink.end(); }
    } buffered{sink};
    reader.restart();
    tally = LoadTally{};
    // The bytes of the blocks written whole, every copy: what a load cut
    // part way through a block has certainly placed.
    BytesLoaded written_whole;

    Record record;
    uint32_t segment_base = 0;
    uint32_t linear_base = 0;
    bool cancelled = false;
    bool ended = false;
    uint32_t polled_records = 0;
    for (;;) {
        if (!reader.next(record, false)) break;
        if (record.kind == RecordKind::kEnd) {
            ended = true;
            break;
        }
        switch (record.kind) {
            case RecordKind::kStartAddress:
                console::console_print(con, "Start Address: %02X%02X%02X%02X\n", record.data[0], record.data[1],
                                       record.data[2], record.data[3]);
                break;
            case RecordKind::kSegmentBase:
                segment_base = (uint32_t{record.data[0]} << 8 | record.data[1]) << 4;
                break;
            case RecordKind::kLinearBase:
                linear_base = (uint32_t{record.data[0]} << 8 | record.data[1]) << 16;
                break;
            case RecordKind::kSignOn:
                console::console_print(con, "Sign On: \"%.*s\"\n", static_cast<int>(record.count),
                                       reinterpret_cast<const char*>(record.data));
                break;
            case RecordKind::kData: {
                const uint32_t address = segment_base + linear_base + record.address;
                const Placement put = place_record(window, address, record.data, record.count);
                if (put.count == 0) break;
                if (put.destination + put.count > sink.size()) {
                    const Written flushed = tallied(in, sink.flush(), tally);
                    if (flushed == Written::kFailed) return failed;
                    if (flushed == Written::kStopped) {
                        cancelled = true;
                        break;
                    }
                    interp::command_error(in, nullptr, "LOAD ATTEMPTED OUTSIDE OF EMULATED DEVICE (Line #%u)\a\n",
                                          static_cast<unsigned>(reader.record_number()));
                    return failed;
                }
                const BytesLoaded before = tally.bytes_loaded;
                const uint32_t blocks = sink.blocks_written();
                const Written added = tallied(
                    in,
                    sink.add(static_cast<uint16_t>(put.destination), record.data + put.first,
                             static_cast<uint16_t>(put.count)),
                    tally);
                if (added == Written::kFailed) return failed;
                if (added == Written::kStopped) {
                    cancelled = true;
                    break;
                }
                // The record did not join the block: the block before it is
                // in the unit.
                if (sink.blocks_written() != blocks) written_whole = before;
                tally.bytes_loaded.value += put.count;
                break;
            }
            case RecordKind::kEnd:
            case RecordKind::kIgnored:
                break;
        }
        if (cancelled) break;
        if (++polled_records % kPollEvery == 0) {
            if (console::check_cancel(con)) {
                cancelled = true;
                break;
            }
            const LoadBuffer& b = reader.buffer();
            console::progress_update(con, b.front_offset + b.pos);
        }
    }

    // After a Ctrl-C on a terminal the block still in the buffer is left
    // unwritten, as the operator asked: on a slow port it takes seconds. A
    // script's cancel writes it, as it always has.
    if (!(cancelled && live)) {
        const Written flushed = tallied(in, sink.flush(), tally);
        if (flushed == Written::kFailed) return failed;
        if (flushed == Written::kStopped) cancelled = true;
        else written_whole = tally.bytes_loaded;
    }
    // A read that failed cut the record short: that is what to report,
    // not the record as it was cut.
    const LoadSource& source = *reader.buffer().source;
    if (!ended && !cancelled && report_source_stopped(in, source)) {
        if (source.state == LoadSource::State::kFailed) return failed;
        cancelled = true;
    }
    // A wait for the bytes of the end record's text that gave way to Ctrl-C
    // has shown the cancel: the load does not complete after it.
    if (source.state == LoadSource::State::kCancelled) cancelled = true;
    if (cancelled) {
        sink.incomplete(in, written_whole, tally.corrected);
        return LoadOutcome::kCancelled;
    }
    if (!ended) {
        interp::command_error(in, nullptr, "LOAD FAILURE: %s (Line #%u)\a\n", reader.failure(),
                              static_cast<unsigned>(reader.record_number()));
        return failed;
    }
    if (reader.has_program_entry())
        console::console_print(con, "Program Entry: %06lX\n", static_cast<unsigned long>(record.address));
    const bool good = sink.completed(in, tally.corrected, tally.bytes_loaded);
    switch (after_end(ctx, reader.buffer())) {
        case AfterEnd::kData:
            console::console_print(con,
                                   "WARNING: MORE DATA EXISTS IN %s FILE FOLLOWING EOF  RECORD (Line #%u) IGNORED\n",
                                   reader.kind_name(), static_cast<unsigned>(reader.record_number()));
            break;
        case AfterEnd::kStopped:
            return failed;
        case AfterEnd::kNothing:
            break;
    }
    return good ? LoadOutcome::kCompleted : failed;
}

}  // namespace zv::load
