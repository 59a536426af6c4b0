// Verified writes on the simulated units against the floor of merely
// copying and comparing the same bytes in memory.
//
// A 27512 takes 64 KB as eight 8 KB verified writes (the size of the
// program's work buffer); a 2708 takes 1 KB, which the verified write sends
// 64 times, once for each copy of the device in the address space.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "driver/driver.h"
#include "driver/port_access/simulated.h"

namespace {

using zv::driver::Driver;
using zv::driver::UnitHandle;

struct Device {
    uint16_t size;          // as attach takes it
    uint32_t device_size;   // as the verified write takes it
    uint16_t block;         // bytes per verified write
};

constexpr Device k27512{0x0000, 0x10000, 0x2000};
constexpr Device k2708{0x0400, 0x400, 0x400};

// Bytes that pass through the memory, as the driver moves them: every pass
// of every block is written and compared once.
uint32_t moved_bytes(const Device& d) {
    return 0x10000 / d.device_size * d.device_size;
}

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

double floor_seconds_per_byte(const Device& d) {
    FloorBuffers buffers(d);
    constexpr int kRounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) floor_round(d, buffers);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / kRounds / moved_bytes(d);
}

void per_byte(benchmark::State& state, const Device& d) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * moved_bytes(d));
    state.counters["per_byte"] = benchmark::Counter(
        moved_bytes(d), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void verified_write(benchmark::State& state, const Device& d) {
    zv::driver::port_access::SimulatedAccess sim;
    zv::platform::NoLockState locks;
    Driver driver(sim, locks, &sim.store_faults());
    UnitHandle* h = driver.attach(1, 0, d.size);
    std::vector<uint8_t> source(d.device_size);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 13 + 1);
    uint32_t corrected = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (uint32_t at = 0; at < d.device_size; at += d.block) {
            const int ok = driver.verified_write(h, d.device_size, static_cast<uint16_t>(at),
                                                 source.data() + at, d.block, corrected);
            benchmark::DoNotOptimize(ok);
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (corrected != 0) state.SkipWithError("the simulated image lost a byte");
    per_byte(state, d);
    // The floor is timed here as well, so that the ratio stands beside it.
    const double floor = floor_seconds_per_byte(d);
    state.counters["floor_per_byte"] = floor;
    state.counters["ratio"] =
        took.count() / static_cast<double>(state.iterations()) / moved_bytes(d) / floor;
}

void memory_floor(benchmark::State& state, const Device& d) {
    FloorBuffers buffers(d);
    for (auto _ : state) floor_round(d, buffers);
    per_byte(state, d);
}

BENCHMARK_CAPTURE(verified_write, 27512_64KB, k27512)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memory_floor, 27512_64KB, k27512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(verified_write, 2708_1KB_64_passes, k2708)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memory_floor, 2708_1KB_64_passes, k2708)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
