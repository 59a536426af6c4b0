// Verified writes on the simulated units against the floor of merely
// copying and comparing the same bytes in memory, the two timed in turn in
// the same run: counters write_us and floor_us are the median times of one
// round each, ratio their quotient.
//
// A 27512 takes 64 KB as eight 8 KB verified writes (the size of the
// program's work buffer); a 2708 takes 1 KB, which the verified write sends
// 64 times, once for each copy of the device in the address space.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "driver/driver.h"
#include "driver/port_access/simulated.h"

namespace {

using zv::driver::Driver;
using zv::driver::UnitHandle;

struct Device {
    uint16_t size;         // as attach takes it
    uint32_t device_size;  // as the verified write takes it
    uint16_t block;        // bytes per verified write
};

constexpr Device k27512{0x0000, 0x10000, 0x2000};
constexpr Device k2708{0x0400, 0x400, 0x400};

// Bytes that pass through the memory, as the driver moves them: every pass
// of every block is written and compared once.
uint32_t moved_bytes(const Device& d) { return 0x10000 / d.device_size * d.device_size; }

// One round of the floor: each pass of the verified write as a memcpy into
// the image and a memcmp against the source.
// Source and image share one allocation, the image a little off a 4 KB
// boundary from the source: copies between buffers 4 KB apart stall on
// address aliasing, and the floor should be the fast case.
struct FloorBuffers {
    explicit FloorBuffers(const Device& d) : bytes(2 * d.device_size + kSkew, 0x5A) {}
    const uint8_t* source() const { return bytes.data(); }
    uint8_t* image(const Device& d) { return bytes.data() + d.device_size + kSkew; }
    static constexpr std::size_t kSkew = 320;
    std::vector<uint8_t> bytes;
};

void floor_round(const Device& d, FloorBuffers& buffers) {
    const uint32_t passes = 0x10000 / d.device_size;
    uint8_t* image = buffers.image(d);
    for (uint32_t written = 0; written < d.device_size; written += d.block) {
        for (uint32_t pass = 0; pass < passes; ++pass) {
            std::memcpy(image + written, buffers.source() + written, d.block);
            benchmark::ClobberMemory();
            int differs = std::memcmp(image + written, buffers.source() + written, d.block);
            benchmark::DoNotOptimize(differs);
        }
    }
}

double median(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each iteration is one pair: the verified writes of the whole device, then
// the floor round over the same bytes, each timed alone, so that both see
// the same load on the machine. The ratio is that of the two medians.
void verified_write(benchmark::State& state, const Device& d) {
    zv::driver::port_access::SimulatedAccess sim;
    zv::platform::NoLockState locks;
    Driver driver(sim, locks, &sim.store_faults());
    UnitHandle* h = driver.attach(1, 0, d.size);
    std::vector<uint8_t> source(d.device_size);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 13 + 1);
    FloorBuffers buffers(d);
    std::vector<double> writes, floors;
    writes.reserve(state.max_iterations);
    floors.reserve(state.max_iterations);
    zv::driver::CorrectedCount corrected;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (uint32_t at = 0; at < d.device_size; at += d.block) {
            const zv::driver::WriteResult written = driver.verified_write(h, d.device_size, static_cast<uint16_t>(at),
                                                                          source.data() + at, d.block);
            corrected += written.corrected;
            benchmark::DoNotOptimize(written.ok);
        }
        const auto written = Clock::now();
        floor_round(d, buffers);
        const auto floored = Clock::now();
        writes.push_back(std::chrono::duration<double, std::micro>(written - start).count());
        floors.push_back(std::chrono::duration<double, std::micro>(floored - written).count());
    }
    if (corrected.value != 0) state.SkipWithError("the simulated image lost a byte");
    if (std::memcmp(h->image.get(), source.data(), d.device_size) != 0)
        state.SkipWithError("the image does not hold what was written");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * moved_bytes(d));
    const double write_us = median(writes), floor_us = median(floors);
    state.counters["write_us"] = write_us;
    state.counters["floor_us"] = floor_us;
    state.counters["ratio"] = write_us / floor_us;
}

BENCHMARK_CAPTURE(verified_write, 27512_64KB, k27512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(verified_write, 2708_1KB_64_passes, k2708)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
