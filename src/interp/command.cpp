#include "interp/command.h"

#include "interp/interpreter.h"

namespace zv::interp {

const ParsedArg* CommandContext::arg(int n) const { return interp::arg(interp.args, n); }

const ParsedArg& CommandContext::named(int n) const {
    static const ParsedArg kNotParsed;
    const ParsedArg* a = arg(n);
    return a != nullptr ? *a : kNotParsed;
}

}  // namespace zv::interp
