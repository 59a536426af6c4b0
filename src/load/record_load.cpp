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

// What a step of the load leaves: the load goes on, ends as cancelled
// (the cancel has been shown), or fails (the reason has been printed).
enum class Step { kGoOn, kCancelled, kFailed };

// Adds what a buffered write corrected to the tally; `kFailed` after
// reporting the byte that would not take, `kCancelled` when the write's
// poll cut it short (the cancel has been shown).
Step tallied(interp::Interpreter& in, const driver::WriteResult& written, LoadTally& tally) {
    tally.corrected += written.corrected;
    if (!written.ok) {
        interp::report_uncorrectable_write(in, written.failing_address);
        return Step::kFailed;
    }
    return written.stopped ? Step::kCancelled : Step::kGoOn;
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

// The base address a segment or linear base record gives, before its shift.
uint32_t base_of(const Record& r) { return uint32_t{r.data[0]} << 8 | r.data[1]; }

// One record_load over a file: the bases its records have set and what it
// has written so far.
struct RecordRun {
    interp::CommandContext& ctx;
    LoadSink& sink;
    RecordReader& reader;
    LoadTally& tally;
    const LoadWindow window;
    const bool live;  // keys from a terminal
    // The bytes of the blocks written whole, every copy: what a load cut
    // part way through a block has certainly placed.
    BytesLoaded written_whole{};
    uint32_t segment_base = 0;
    uint32_t linear_base = 0;
    uint32_t polled_records = 0;

    Step apply(Record& r);
    Step add_data(Record& r);
    Step refuse_outside();
    Step poll();
    LoadOutcome run();
    Step flush_rest(bool cancelled);
    LoadOutcome finish(bool cancelled, bool ended, const Record& last);
    LoadOutcome complete(const Record& end);
};

Step RecordRun::apply(Record& r) {
    console::Console& con = ctx.console;
    switch (r.kind) {
        case RecordKind::kStartAddress:
            console::console_print(con, "Start Address: %02X%02X%02X%02X\n", r.data[0], r.data[1], r.data[2],
                                   r.data[3]);
            break;
        case RecordKind::kSegmentBase: segment_base = base_of(r) << 4; break;
        case RecordKind::kLinearBase: linear_base = base_of(r) << 16; break;
        case RecordKind::kSignOn:
            console::console_print(con, "Sign On: \"%.*s\"\n", static_cast<int>(r.count),
                                   reinterpret_cast<const char*>(r.data));
            break;
        case RecordKind::kData: return add_data(r);
        case RecordKind::kEnd:
        case RecordKind::kIgnored: break;
    }
    return Step::kGoOn;
}

Step RecordRun::add_data(Record& r) {
    const Placement put = place_record(window, segment_base + linear_base + r.address, r.data, r.count);
    if (put.count == 0) return Step::kGoOn;
    if (put.destination + put.count > sink.size()) return refuse_outside();
    const BytesLoaded before = tally.bytes_loaded;
    const uint32_t blocks = sink.blocks_written();
    const Step added = tallied(ctx.interp,
                               sink.add(static_cast<uint16_t>(put.destination), r.data + put.first,
                                        static_cast<uint16_t>(put.count)),
                               tally);
    if (added != Step::kGoOn) return added;
    // The record did not join the block: the block before it is in the unit.
    if (sink.blocks_written() != blocks) written_whole = before;
    tally.bytes_loaded.value += put.count;
    return Step::kGoOn;
}

// A record that reaches past the device: the buffered records before it
// go in first.
Step RecordRun::refuse_outside() {
    const Step flushed = tallied(ctx.interp, sink.flush(), tally);
    if (flushed != Step::kGoOn) return flushed;
    interp::command_error(ctx.interp, nullptr, "LOAD ATTEMPTED OUTSIDE OF EMULATED DEVICE (Line #%u)\a\n",
                          static_cast<unsigned>(reader.record_number()));
    return Step::kFailed;
}

// Ctrl-C and the progress line, every tenth record.
Step RecordRun::poll() {
    if (++polled_records % kPollEvery != 0) return Step::kGoOn;
    if (console::check_cancel(ctx.console)) return Step::kCancelled;
    const LoadBuffer& b = reader.buffer();
    console::progress_update(ctx.console, b.front_offset + b.pos);
    return Step::kGoOn;
}

// The records up to the end record, and what is left to do after them.
LoadOutcome RecordRun::run() {
    Record record;
    Step step = Step::kGoOn;
    bool ended = false;
    while (step == Step::kGoOn && reader.next(record, false)) {
        if (record.kind == RecordKind::kEnd) {
            ended = true;
            break;
        }
        step = apply(record);
        if (step == Step::kGoOn) step = poll();
    }
    if (step == Step::kFailed) return LoadOutcome::kFailed;
    return finish(step == Step::kCancelled, ended, record);
}

// After a Ctrl-C on a terminal the block still in the buffer is left
// unwritten, as the operator asked: on a slow port it takes seconds. A
// script's cancel writes it, as it always has.
Step RecordRun::flush_rest(bool cancelled) {
    if (cancelled && live) return Step::kCancelled;
    const Step flushed = tallied(ctx.interp, sink.flush(), tally);
    if (flushed != Step::kGoOn) return flushed;
    written_whole = tally.bytes_loaded;
    return cancelled ? Step::kCancelled : Step::kGoOn;
}

// The records have run out, been cancelled or reached the end record
// (`last`).
LoadOutcome RecordRun::finish(bool cancelled, bool ended, const Record& last) {
    interp::Interpreter& in = ctx.interp;
    const Step flushed = flush_rest(cancelled);
    if (flushed == Step::kFailed) return LoadOutcome::kFailed;
    cancelled = flushed == Step::kCancelled;
    // A read that failed cut the record short: that is what to report,
    // not the record as it was cut.
    const LoadSource& source = *reader.buffer().source;
    if (!ended && !cancelled && report_source_stopped(in, source)) {
        if (source.state == LoadSource::State::kFailed) return LoadOutcome::kFailed;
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
        return LoadOutcome::kFailed;
    }
    return complete(last);
}

// The end record read and everything written: the completion line, and
// a look at what follows the end record.
LoadOutcome RecordRun::complete(const Record& end) {
    console::Console& con = ctx.console;
    if (reader.has_program_entry())
        console::console_print(con, "Program Entry: %06lX\n", static_cast<unsigned long>(end.address));
    const bool good = sink.completed(ctx.interp, tally.corrected, tally.bytes_loaded);
    switch (after_end(ctx, reader.buffer())) {
        case AfterEnd::kData:
            console::console_print(con,
                                   "WARNING: MORE DATA EXISTS IN %s FILE FOLLOWING EOF  RECORD (Line #%u) IGNORED\n",
                                   reader.kind_name(), static_cast<unsigned>(reader.record_number()));
            break;
        case AfterEnd::kStopped: return LoadOutcome::kFailed;
        case AfterEnd::kNothing: break;
    }
    return good ? LoadOutcome::kCompleted : LoadOutcome::kFailed;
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
    console::Console& con = ctx.console;
    print_load_description(ctx.interp, reader.kind_name(), sink.verb(), p.start, p.length, p.target, p.width);

    // On a terminal a buffered block, every copy of a small device written
    // in it, polls as it goes: it takes seconds on a slow port. A script's
    // keys are all in hand, so it keeps its poll every tenth record.
    const driver::WritePoll poll = [&](uint32_t step, uint32_t steps) {
        const LoadBuffer& b = reader.buffer();
        return console::check_cancel_within(con, b.front_offset + b.pos, 0, step, steps);
    };
    const bool live = !con.terminal.keys_scripted();
    sink.begin(live ? &poll : nullptr);
    // The poll lives in this frame: the sink lets go of it, and of what it
    // may still hold, however the load ends.
    const BufferedWrites buffered(sink);
    reader.restart();
    tally = LoadTally{};
    RecordRun run{ctx, sink, reader, tally, window_of(p), live};
    return run.run();
}

}  // namespace zv::load
