// File arguments (L, W, @): the name that is opened, kept and shown.
#pragma once

#include <string>

namespace zv::interp {

struct Interpreter;
struct ParsedArg;

// The name a file argument opens: a word as typed, a quoted string
// decoded, and a leading "~/" in the home directory. false after reporting
// a name that cannot be opened as given.
bool file_name(Interpreter& in, const ParsedArg& arg, std::string& name);

// The name as it is typed back as a file argument: as it is, or in quotes
// with escapes when it holds a blank, a comma, a quote, a backslash, a
// control byte or a byte from 80h up.
std::string typed_form(const std::string& name);

}  // namespace zv::interp
