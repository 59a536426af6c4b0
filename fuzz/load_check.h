// The load loop against a byte-by-byte model: for a window taken from the
// fuzz input, the unit must hold exactly the bytes the model puts there,
// the count of bytes loaded must be right, and the load must end as the
// model says (completed, reader failure, outside the device) on the same
// line.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "load/load_sink.h"
#include "load/record_load.h"
#include "record_model.h"
#include "support/test_session.h"

namespace zv::fuzz {

// window_from reads h[0] through h[11], so an input must hold at least this many bytes before it
// is called.
constexpr std::size_t kHeaderSize = 12;

struct Window {
    uint32_t size;  // device size, 1 KB to 64 KB
    load::LoadParams params;
    std::size_t piece;  // bytes per read for the second reading
};

// Joins n bytes, most significant first: 12 34 gives 0x1234. With n at most 4 the result fits 32
// bits.
inline uint32_t take(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// Header bytes: 0 device, 1-4 start, 5-7 length, 8-9 target, 10 width,
// 11 the piece size of the second reading.
inline Window window_from(const uint8_t* h) {
    Window w;
    // The remainder is 0 to 6, so the size is a power of two from 0x400 to 0x10000.
    w.size = 1024u << (h[0] % 7);
    load::LoadParams& p = w.params;
    p.start = h[0] & 0x80 ? take(h + 1, 4) : take(h + 1, 4) & 0xFFFF;
    p.target = take(h + 8, 2) % w.size;
    // At most the room left above the target: size 1024 and target 1000 allow 0 to 24. So a
    // nonzero length can never select a byte past the device; only 0, which the model takes as no
    // limit, can.
    p.length = take(h + 5, 3) % (w.size - p.target + 1);
    // Both forms add 1, so the width is never 0 and the model can divide by it. The wide form ends
    // at 127 * 0x203 + 1 = 65406, the narrow one at 8.
    p.width = h[10] & 0x80 ? (h[10] & 0x7F) * 0x203u + 1 : (h[10] & 7) + 1u;
    w.piece = h[11];
    return w;
}

// The load's outcome only tells completed from not completed; check_load separates the other two
// by the text that ends the screen.
enum class End { kCompleted, kReaderFailed, kOutside };

struct Expected {
    Bytes unit;
    uint32_t loaded = 0;
    End end = End::kCompleted;
    uint32_t line = 0;
};

// Replays the records already read, turning each data byte's file address into a device offset. It
// stops at the first record that reaches past the device and otherwise takes its end from the
// reading.
inline Expected model(const Reading& reading, const Window& w) {
    const load::LoadParams& p = w.params;
    Expected e;
    // Cells no record touches must read 0xFF, since the whole device is compared.
    e.unit.assign(w.size, 0xFF);
    // The last address selected, inclusive: start 0x100, length 4 and width 2 give 0x107. The sum
    // is taken in 64 bits because it can pass 0xFFFFFFFF, where it is then capped.
    const uint64_t window_end = p.length == 0 ? 0xFFFFFFFFu
                                              : std::min<uint64_t>(uint64_t{p.start} + uint64_t{p.length} * p.width - 1,
                                                                   0xFFFFFFFFu);
    // Each base holds until the next record of its own kind, and the two add up. Segment bytes 12
    // 34 give 0x12340.
    uint32_t segment = 0, linear = 0;
    for (const Delivered& d : reading.records) {
        const load::Record& r = d.record;
        if (r.kind == load::RecordKind::kSegmentBase) segment = (uint32_t{r.data[0]} << 8 | r.data[1]) << 4;
        if (r.kind == load::RecordKind::kLinearBase) linear = (uint32_t{r.data[0]} << 8 | r.data[1]) << 16;
        if (r.kind != load::RecordKind::kData) continue;
        const uint32_t base = segment + linear + r.address;
        std::vector<std::pair<uint64_t, uint8_t>> put;
        for (unsigned i = 0; i < r.count; ++i) {
            // The base wraps at 32 bits but the byte's address does not, so bytes of a record
            // running past 0xFFFFFFFF fall outside the window instead of landing at 0.
            const uint64_t a = uint64_t{base} + i;
            // With start 0x100 and width 2, addresses 0x100 and 0x102 go to target and target + 1,
            // and 0x101 is skipped. Testing against the start first keeps the subtraction from
            // wrapping.
            if (a < p.start || a > window_end || (a - p.start) % p.width != 0) continue;
            put.emplace_back(p.target + (a - p.start) / p.width, r.data[i]);
        }
        // The whole record is checked before any of it is stored, so a record with one byte
        // outside leaves the unit and the count untouched.
        for (const auto& [at, value] : put) {
            if (at >= w.size) {
                e.end = End::kOutside;
                e.line = d.number;
                return e;
            }
        }
        for (const auto& [at, value] : put) e.unit[at] = value;
        // Counts bytes stored, not cells filled: an address loaded twice counts twice.
        e.loaded += static_cast<uint32_t>(put.size());
    }
    e.end = reading.ended ? End::kCompleted : End::kReaderFailed;
    e.line = reading.ended ? 0 : reading.failure_number;
    return e;
}

template <typename Reader>
void check_load(const uint8_t* file, std::size_t size, const Window& w, const Reading& reading) {
    const Expected want = model(reading, w);

    zv::test_support::TestSession s;
    s.term.scripted = true;
    settings::UnitRecord& unit = s.config.units[0].record;
    unit.port = 1;
    unit.device_size = w.size;
    // A 64 KB device is passed as 0, as 0x10000 does not fit 16 bits.
    s.config.units[0].open.Handle = s.driver.attach(1, 0, static_cast<uint16_t>(w.size));
    require(s.config.units[0].open.Handle != nullptr, "the simulated unit attaches");
    interp::CommandContext ctx = s.context(&s.config.units[0]);

    load::MemorySource source(file, size);
    load::LoadBuffer buffer;
    load::reset(buffer, source);
    load::refill(buffer);
    Reader reader(buffer);
    load::LoadTally tally;
    load::UnitSink sink(ctx.memory());
    const bool ok = load::record_load(ctx, sink, reader, w.params, tally) == load::LoadOutcome::kCompleted;

    require(ok == (want.end == End::kCompleted), "the load succeeds exactly when the end record is reached");
    Bytes got(w.size);
    const driver::UnitMemory memory = ctx.memory();
    // Read in halves because a count of 0x10000 would become 0 in 16 bits.
    for (uint32_t at = 0; at < w.size; at += 0x8000) {
        const uint32_t n = std::min<uint32_t>(w.size - at, 0x8000);
        memory.read(static_cast<uint16_t>(at), got.data() + at, static_cast<uint16_t>(n));
    }
    require(got == want.unit, "the unit holds what the window selects, nothing else");
    const std::string& screen = s.term.screen;
    char line[96];
    switch (want.end) {
        case End::kCompleted:
            require(tally.bytes_loaded.value == want.loaded, "bytes loaded are counted right");
            // The count is in hex: 16 bytes loaded show as 10.
            std::snprintf(line, sizeof line, "(%lX Bytes Loaded)", static_cast<unsigned long>(want.loaded));
            require(screen.find(line) != std::string::npos, "the completion line gives the count");
            break;
        case End::kReaderFailed:
            std::snprintf(line, sizeof line, "LOAD FAILURE: %s (Line #%u)\a\r\n", reading.failure.c_str(), want.line);
            // The length is tested first, as the subtraction would wrap on a shorter screen. The
            // text must be the very last output, so nothing may be printed after a failure.
            require(screen.size() >= std::strlen(line) &&
                        screen.compare(screen.size() - std::strlen(line), std::string::npos, line) == 0,
                    "a reader failure ends the load with its text and line");
            break;
        case End::kOutside:
            std::snprintf(line, sizeof line, "LOAD ATTEMPTED OUTSIDE OF EMULATED DEVICE (Line #%u)\a\r\n", want.line);
            require(screen.size() >= std::strlen(line) &&
                        screen.compare(screen.size() - std::strlen(line), std::string::npos, line) == 0,
                    "a record past the device end stops the load on its line");
            break;
    }
}

// One fuzz input of a record reader: a window header, then the file. The
// file read whole and in other pieces must give the same records, which
// `check_records` holds against the text; then the load is checked.
template <typename Reader, typename CheckRecords>
int fuzz_reader(const uint8_t* data, std::size_t size, CheckRecords check_records) {
    if (size < kHeaderSize) return 0;
    const Window w = window_from(data);
    const uint8_t* file = data + kHeaderSize;
    const std::size_t length = size - kHeaderSize;

    const Reading reading = read_all<Reader>(file, length, 0);
    // The order matters: the model in check_load trusts this reading's records, so they are first
    // held against a second reading and against the file's texts.
    require(same(reading, read_all<Reader>(file, length, w.piece)), "reading in other pieces gives the same records");
    check_records(reading, reference_texts(file, length));
    check_load<Reader>(file, length, w, reading);
    return 0;
}

}  // namespace zv::fuzz
