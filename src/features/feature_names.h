// The names of the features a unit can have active.
#pragma once

#include <cstdint>

namespace zv::features {

constexpr uint8_t kCompare = 'C';
constexpr uint8_t kTrigger = 'T';
constexpr uint8_t kSnap = 'S';

// "COMPARE", "TRIGGER", "SNAP", or "(none)" for any other value.
const char* feature_name(uint8_t feature);

}  // namespace zv::features
