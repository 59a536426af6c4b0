// The informational print: what a command tells as it goes, which a quiet
// command file silences (its errors still show).
#pragma once

namespace zv::interp {

struct Interpreter;

// Printed unless the innermost command file is quiet.
void info_print(Interpreter& in, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether info_print is silent now.
bool info_quiet(const Interpreter& in);

}  // namespace zv::interp
