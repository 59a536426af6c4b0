// The feature a unit can have active, as its configuration record stores it,
// and the name the listing and the feature commands show for it.
#pragma once

#include <cstdint>

namespace zv::settings {

constexpr uint8_t kCompare = 'C';
constexpr uint8_t kTrigger = 'T';
constexpr uint8_t kSnap = 'S';

// "COMPARE", "TRIGGER", "SNAP", or "(none)" for any other value.
constexpr const char* feature_name(uint8_t feature) {
    switch (feature) {
        case kCompare: return "COMPARE";
        case kTrigger: return "TRIGGER";
        case kSnap: return "SNAP";
        default: return "(none)";
    }
}

}  // namespace zv::settings
