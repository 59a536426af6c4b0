// The line editor: one line of up to 71 characters, typed and edited with
// the cursor keys, with a history of the last 50 lines.
#pragma once

#include <cstddef>

namespace zv::console {

constexpr std::size_t kLineLimit = 71;
constexpr std::size_t kHistorySize = 50;

// Shows the prompt and edits one line into `line` (at least 72 bytes) until
// Enter. Returns false when input ended before anything was typed; a line
// cut short by the end of input is returned as if Enter had been pressed.
bool read_line(char* line, const char* prompt);

void history_add(const char* line);
std::size_t history_count();
const char* history_line(std::size_t index);  // 0 is the oldest
void history_clear();

}  // namespace zv::console
