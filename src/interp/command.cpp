/*
 * Looks up a command's arguments in its interpreter's table, with null out of range.
 */
#include "interp/command.h"

#include "interp/interpreter.h"

namespace zv::interp {

const ParsedArg* CommandContext::arg(int n) const { return interp::arg(interp.args, n); }

}  // namespace zv::interp
