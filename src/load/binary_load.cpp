#include "load/binary_load.h"

#include <algorithm>

#include "console/console.h"
#include "interp/error_report.h"
#include "interp/info_print.h"
#include "interp/interpreter.h"
#include "load/every_nth.h"
#include "load/load_messages.h"

namespace zv::load {

LoadOutcome binary_load(interp::CommandContext& ctx, LoadSink& sink, LoadBuffer& b, const LoadParams& p,
                        LoadTally& tally) {
    print_load_description(ctx.interp, "Binary", sink.verb(), p.start, p.length, p.target, p.width);
    return place_binary(ctx, sink, b, p, tally);
}

LoadOutcome place_binary(interp::CommandContext& ctx, LoadSink& sink, LoadBuffer& b, const LoadParams& p,
                         LoadTally& tally) {
    interp::Interpreter& in = ctx.interp;
    tally = LoadTally{};
    // A file that cannot be placed at the start has not ended there.
    if (!position_at(b, p.start)) {
        report_source_stopped(in, *b.source);
        return stopped(*b.source);
    }

    uint32_t remaining = p.length;
    uint16_t target = static_cast<uint16_t>(p.target);
    bool file_ended = false;
    bool cancelled = false;
    uint32_t k = 0;
    // On a terminal a piece polls as it goes (see F); a script keeps its
    // one poll a piece.
    const driver::WritePoll poll = [&](uint32_t step, uint32_t steps) {
        return console::check_cancel_within(ctx.console, tally.bytes_loaded.value, k, step, steps);
    };
    const driver::WritePoll* live = ctx.console.terminal.keys_scripted() ? nullptr : &poll;
    while (remaining > 0) {
        k = static_cast<uint32_t>(b.end - b.pos);
        if (k == 0) {
            file_ended = true;
            break;
        }
        if (console::check_cancel(ctx.console)) {
            cancelled = true;
            break;
        }
        uint8_t* piece = b.bytes + b.pos;
        uint32_t phase = 0;
        if (p.width > 1) {
            const Selection s = every_nth(piece, piece, k, p.width);
            k = s.count;
            phase = s.phase;
        }
        k = std::min(k, remaining);
        const driver::WriteResult written = sink.write(target, piece, static_cast<uint16_t>(k), live);
        tally.corrected += written.corrected;
        if (!written.ok) {
            interp::report_uncorrectable_write(in, written.failing_address);
            return LoadOutcome::kFailed;
        }
        // A piece cut short is not counted as loaded.
        if (written.stopped) break;
        remaining -= k;
        tally.bytes_loaded.value += k;
        console::progress_update(ctx.console, tally.bytes_loaded.value);
        if (remaining == 0) break;
        target = static_cast<uint16_t>(target + k);
        // The gap after the last selected byte runs into the next pieces;
        // pieces that lie wholly inside it are read and stepped over.
        empty(b);
        std::size_t got = refill(b);
        while (got != 0 && phase >= got) {
            phase -= static_cast<uint32_t>(got);
            empty(b);
            got = refill(b);
        }
        b.pos = std::min<std::size_t>(phase, b.end);
    }

    if (remaining > 0) {
        sink.incomplete(in, tally.bytes_loaded, tally.corrected);
        if (file_ended && !report_source_stopped(in, *b.source))
            interp::info_print(in, "UNEXPECTED EOF ON Binary FILE\n");
        if (cancelled || b.source->state == LoadSource::State::kCancelled) return LoadOutcome::kCancelled;
        return LoadOutcome::kFailed;
    }
    return sink.completed(in, tally.corrected, tally.bytes_loaded) ? LoadOutcome::kCompleted : LoadOutcome::kFailed;
}

LoadOutcome read_stream(interp::CommandContext& ctx, LoadBuffer& b, uint64_t start, uint32_t width, uint64_t cap,
                        std::vector<uint8_t>& selected, uint64_t& length) {
    uint64_t next = start;  // the file offset of the next byte to keep
    for (;;) {
        const uint64_t front = b.front_offset;
        const uint64_t end = std::min<uint64_t>(front + b.end, cap);
        for (; next < end; next += width) selected.push_back(b.bytes[next - front]);
        length = end;
        if (end == cap) return LoadOutcome::kCompleted;
        // A device never runs dry, and a window of wide steps reaches far:
        // gigabytes can go by before the cap.
        if (console::check_cancel(ctx.console)) return LoadOutcome::kCancelled;
        empty(b);
        if (refill(b) == 0)
            return report_source_stopped(ctx.interp, *b.source) ? stopped(*b.source) : LoadOutcome::kCompleted;
    }
}

}  // namespace zv::load
