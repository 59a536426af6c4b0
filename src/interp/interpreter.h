// The command interpreter's state for one run: the argument table of the
// command being executed, the command sources and the line buffer.
#pragma once

#include "interp/args.h"
#include "interp/sources.h"

namespace zv::console {
struct Console;
}

namespace zv::interp {

struct Interpreter {
    explicit Interpreter(console::Console& con) : console(con) {}
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    console::Console& console;
    ArgTable args;
    CommandSources sources;
    char line[kLineBufferSize] = {};
};

}  // namespace zv::interp
