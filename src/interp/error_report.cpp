/*
 * Prints command errors in a fixed order: the pending source line, the word at fault, then the
 * message. The other reports here all end in command_verror, which does the printing.
 */
#include "interp/error_report.h"

#include "console/console.h"
#include "interp/args.h"
#include "interp/interpreter.h"

namespace zv::interp {

namespace {
bool ends_word(char c) { return c == 0 || c == ',' || is_whitespace(c); }
}  // namespace

void command_verror(Interpreter& in, Marker marker, const char* message, va_list args) {
    if (!message) return;
    console::Console& con = in.console;
    std::string& echo = in.sources.echo;
    if (!echo.empty()) {
        console::console_write(con, echo.c_str());
        // Cleared once shown, so a second error from the same line does not repeat it.
        echo.clear();
    }
    if (marker.at) {
        // Steps back to the start of the word: from the G in 10,2G it stops after the comma and
        // shows 2G.
        const char* start = marker.at;
        const char* begin = marker.begin ? marker.begin : marker.at;
        while (start > begin && !ends_word(start[-1])) --start;
        console::console_write(con, "COMMAND ERROR NEAR \"");
        const char* p = start;
        for (; !ends_word(*p); ++p) console::console_put_char(con, *p);
        // A marker on an empty place meets its comma at once, and the comma alone is shown.
        if (*p == ',') console::console_put_char(con, ',');
        console::console_write(con, "\"\n");
    }
    console::console_vprint(con, message, args);
}

void command_error(Interpreter& in, Marker marker, const char* message, ...) {
    va_list args;
    va_start(args, message);
    command_verror(in, marker, message, args);
    va_end(args);
}

void report_invalid_keyword(Interpreter& in, const char* word) {
    command_error(in, word, "INVALID KEYWORD FOR THIS COMMAND\a\n");
}

void report_uncorrectable_write(Interpreter& in, uint32_t address) {
    // Only the low 16 bits are shown: 12345h prints as 2345.
    command_error(in, nullptr, "UNCORRECTABLE ERROR WRITING EMULATOR RAM AT LOCATION %04X\a\n",
                  static_cast<unsigned>(address & 0xFFFF));
}

}  // namespace zv::interp
