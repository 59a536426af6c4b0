// The lines every load prints: the description before it and the
// completion or incomplete line after it.
#pragma once

#include <cstdint>

namespace zv::interp {
struct Interpreter;
}

namespace zv::load {

// "st", "nd", "rd" or "th" for a width as a decimal number.
const char* ordinal_suffix(uint32_t n);

// "<kind>-File Load of <length or all> bytes from ..."; kind is "Binary",
// "Hex" or "S".
void print_load_description(interp::Interpreter& in, const char* kind, uint32_t start, uint32_t length,
                            uint32_t target, uint32_t width);

void print_load_completed(interp::Interpreter& in, uint32_t corrected, uint32_t bytes_loaded);
void print_load_incomplete(interp::Interpreter& in, uint32_t bytes_loaded, uint32_t corrected);

}  // namespace zv::load
