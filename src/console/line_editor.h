// The line editor: one line of up to 71 characters, typed and edited with
// the cursor keys, with the console's history of the last 50 lines.
#pragma once

#include <cstddef>

namespace zv::console {

struct Console;

constexpr std::size_t kLineLimit = 71;

// Shows the prompt and edits one line into `line` (at least 72 bytes) until
// Enter. Returns false when input ended before anything was typed; a line
// cut short by the end of input is returned as if Enter had been pressed.
bool read_line(Console& con, char* line, const char* prompt);

}  // namespace zv::console
