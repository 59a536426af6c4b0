// The signalling waits: plain busy loops on a count, as the units were
// calibrated against. Counts carry no unit of time.
#pragma once

#include <cstdint>

namespace zv::driver {

// Spins `count` iterations, 65536 for a count of 0, and returns how many it
// spun. The loop cannot be optimised away.
uint32_t busy_wait(uint16_t count);

}  // namespace zv::driver
