// The lines every load prints: the description before it and the
// completion or incomplete line after it.
#pragma once

#include <cstdint>

#include "driver/write_result.h"

namespace zv::interp {
struct Interpreter;
}

namespace zv::load {

class LoadSource;

// The bytes a load placed in the unit. Printed beside the corrected count,
// in one order by one line and in the other by the next: as types of their
// own, the two cannot be passed swapped.
struct BytesLoaded {
    uint32_t value = 0;
    bool operator==(const BytesLoaded&) const = default;
};

// "st", "nd", "rd" or "th" for a width as a decimal number.
const char* ordinal_suffix(uint32_t n);

// "<kind>-File <verb> of <length or all> bytes from ..."; kind is "Binary",
// "Hex" or "S", verb "Load" or "Verify".
void print_load_description(interp::Interpreter& in, const char* kind, const char* verb, uint32_t start,
                            uint32_t length, uint32_t target, uint32_t width);

void print_load_completed(interp::Interpreter& in, driver::CorrectedCount corrected, BytesLoaded bytes_loaded);
void print_load_incomplete(interp::Interpreter& in, BytesLoaded bytes_loaded, driver::CorrectedCount corrected);

// Whether the load file stopped giving bytes because reading it failed or
// was cancelled, rather than at its end. A failure is reported, "ERROR
// READING LOAD FILE (<reason>)"; a cancel has been shown already.
bool report_source_stopped(interp::Interpreter& in, const LoadSource& source);

}  // namespace zv::load
