// The command error report: where the failing line came from, the marker
// line naming the offending word, and the message.
#pragma once

namespace zv::interp {

// `marker` points into the line or into an argument's text, or is null.
void command_error(const char* message, const char* marker, ...)
    __attribute__((format(printf, 1, 3)));

}  // namespace zv::interp
