// The tick clock the waits count on: 55 ms ticks, wrapping once a day like
// the PC's time-of-day counter.
#pragma once

#include <cstdint>

namespace zv::platform {

constexpr uint32_t kTicksPerDay = 0x1800B0;  // 1,573,040
constexpr int kTickMs = 55;

class Clock {
public:
    virtual ~Clock() = default;
    // The current tick count, 0 .. kTicksPerDay - 1.
    virtual uint32_t ticks() = 0;
    // Pass some time, at most until the next tick: waits call it between
    // readings instead of spinning.
    virtual void idle() = 0;
    // Sleep until `period_ms` have passed since the last pace ended; at once
    // when they already have. Paces a loop without counting on ticks.
    virtual void pace(uint32_t period_ms) = 0;
    // Milliseconds from some fixed moment, never going back: for spans
    // finer than a tick.
    virtual long long now_ms() = 0;
};

// The local time of day as HH:MM:SS, for lines that read as a log.
void local_time_of_day(char (&text)[9]);

// The system's monotonic clock in nanoseconds, and in milliseconds.
long long monotonic_ns();
long long monotonic_ms();

// The system's monotonic clock cut into 55 ms ticks.
class MonotonicClock final : public Clock {
public:
    uint32_t ticks() override;
    void idle() override;
    void pace(uint32_t period_ms) override;
    long long now_ms() override;

private:
    long long paced_ns_ = 0;
};

}  // namespace zv::platform
