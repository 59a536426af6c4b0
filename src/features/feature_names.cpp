/*
 * Turns a feature code into its display name; an unknown code gives "(none)".
 */
#include "features/feature_names.h"

namespace zv::features {

const char* feature_name(uint8_t feature) {
    switch (feature) {
        case kCompare: return "COMPARE";
        case kTrigger: return "TRIGGER";
        case kSnap: return "SNAP";
        default: return "(none)";
    }
}

}  // namespace zv::features
