/*
 * Derives tick counts, millisecond readings and two kinds of sleep from the system's monotonic
 * clock, so setting the system time does not disturb waits. Only the time-of-day text reads the
 * wall clock.
 */
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace zv::platform {

namespace {
constexpr long long kTickNs = kTickMs * 1'000'000LL;
}  // namespace

long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

long long monotonic_ms() { return monotonic_ns() / 1'000'000; }

void local_time_of_day(char (&text)[9]) {
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) == nullptr || strftime(text, sizeof text, "%H:%M:%S", &local) == 0)
        std::snprintf(text, sizeof text, "--:--:--");
}

// Wraps from 1,573,039 to 0, so a later reading can be the smaller one.
uint32_t MonotonicClock::ticks() { return static_cast<uint32_t>((monotonic_ns() / kTickNs) % kTicksPerDay); }

long long MonotonicClock::now_ms() { return monotonic_ms(); }

void MonotonicClock::idle() {
    // Sleep to just past the next tick boundary: the wait then ends on the
    // same tick a spinning loop would have, without burning the CPU.
    long long now = monotonic_ns();
    // At 130 ms, 130 / 55 is 2, so the next boundary is 165 ms and the sleep lasts 35.1 ms with
    // the margin.
    long long next = (now / kTickNs + 1) * kTickNs;
    long long ns = next - now + 100'000;
    timespec ts{static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
    nanosleep(&ts, nullptr);
}

void MonotonicClock::pace(uint32_t period_ms) {
    const long long due = paced_ns_ + static_cast<long long>(period_ms) * 1'000'000LL;
    long long now = monotonic_ns();
    if (now < due) {
        const long long ns = due - now;
        timespec ts{static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
        nanosleep(&ts, nullptr);
        now = monotonic_ns();
    }
    // Counts from the actual end of the wait, not from `due`, so a late round is not followed by a
    // burst of short ones.
    paced_ns_ = now;
}

}  // namespace zv::platform
