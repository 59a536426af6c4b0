#include "load/load_messages.h"

#include <cstdio>

#include "interp/error_report.h"
#include "interp/info_print.h"
#include "load/load_buffer.h"

namespace zv::load {

const char* ordinal_suffix(uint32_t n) {
    // 11 to 13 take "th" in every hundred: 112 gives "th", while 121 goes on to its last digit and
    // gives "st".
    if (n % 100 >= 11 && n % 100 <= 13) return "th";
    switch (n % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

void print_load_description(interp::Interpreter& in, const char* kind, const char* verb, uint32_t start,
                            uint32_t length, uint32_t target, uint32_t width) {
    char length_text[16] = "all";
    if (length != 0) std::snprintf(length_text, sizeof length_text, "%lX", static_cast<unsigned long>(length));
    if (width <= 1) {
        interp::info_print(in, "%s-File %s of %s bytes from offset %lX to offset %X\n", kind, verb, length_text,
                           static_cast<unsigned long>(start), static_cast<unsigned>(target));
    } else {
        interp::info_print(in, "%s-File %s of %s bytes from every %u%s byte at offset %lX to offset %X\n", kind, verb,
                           length_text, static_cast<unsigned>(width), ordinal_suffix(width),
                           static_cast<unsigned long>(start), static_cast<unsigned>(target));
    }
}

void print_load_completed(interp::Interpreter& in, driver::CorrectedCount corrected, BytesLoaded bytes_loaded) {
    if (corrected.value != 0)
        interp::info_print(in, "Load Completed with #%lu corrected RAM write error(s) (%lX Bytes Loaded)\n",
                           static_cast<unsigned long>(corrected.value), static_cast<unsigned long>(bytes_loaded.value));
    else
        interp::info_print(in, "Load Completed with no errors (%lX Bytes Loaded)\n",
                           static_cast<unsigned long>(bytes_loaded.value));
}

void print_load_incomplete(interp::Interpreter& in, BytesLoaded bytes_loaded, driver::CorrectedCount corrected) {
    interp::info_print(in, "Load Incomplete %lX bytes loaded with #%lu corrected RAM write error(s)\n",
                       static_cast<unsigned long>(bytes_loaded.value), static_cast<unsigned long>(corrected.value));
}

bool report_source_stopped(interp::Interpreter& in, const LoadSource& source) {
    if (source.state == LoadSource::State::kFailed)
        interp::command_error(in, nullptr, "ERROR READING LOAD FILE (%s)\a\n", source.error.c_str());
    return source.state != LoadSource::State::kReading;
}

}  // namespace zv::load
