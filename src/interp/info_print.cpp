#include "interp/info_print.h"

#include <cstdarg>

#include "console/console.h"
#include "interp/interpreter.h"

namespace zv::interp {

bool info_quiet(const Interpreter& in) {
    const CommandSources& s = in.sources;
    return s.depth > 0 && (s.levels[static_cast<std::size_t>(s.depth - 1)]->flags & kQuiet);
}

void info_print(Interpreter& in, const char* format, ...) {
    if (info_quiet(in)) return;
    va_list args;
    va_start(args, format);
    console::console_vprint(in.console, format, args);
    va_end(args);
}

}  // namespace zv::interp
