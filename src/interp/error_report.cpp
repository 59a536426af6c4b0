#include "interp/error_report.h"

#include <cstdarg>

#include "console/console.h"
#include "interp/args.h"
#include "interp/sources.h"

namespace zv::interp {

namespace {
bool ends_word(char c) { return c == 0 || c == ',' || is_whitespace(c); }
}  // namespace

void command_error(const char* message, const char* marker, ...) {
    if (!message) return;
    std::string& echo = pending_echo();
    if (!echo.empty()) {
        console::console_write(echo.c_str());
        echo.clear();
    }
    if (marker) {
        // Every text a marker can point into has a zero byte in front of
        // it, which stops this walk at the start of the text.
        const char* start = marker;
        while (!ends_word(start[-1])) --start;
        console::console_write("COMMAND ERROR NEAR \"");
        const char* p = start;
        for (; !ends_word(*p); ++p) console::console_put_char(*p);
        if (*p == ',') console::console_put_char(',');
        console::console_write("\"\n");
    }
    va_list args;
    va_start(args, marker);
    console::console_vprint(message, args);
    va_end(args);
}

}  // namespace zv::interp
