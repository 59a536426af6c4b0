// The line editor: one line of up to 71 characters, typed and edited with
// the cursor keys, with the console's history of the last 50 lines.
#pragma once

#include <cstddef>

namespace zv::console {

struct Console;

constexpr std::size_t kLineLimit = 71;

// What the editor holds between two keys: the line runs from start to end,
// and the cursor stands between them.
struct EditView {
    const char* start;
    const char* cursor;
    const char* end;
    bool insert;
};

// Sees the editor's state before each key is taken (tests compare it with
// the screen).
class EditWatcher {
public:
    virtual ~EditWatcher() = default;
    virtual void before_key(const EditView& view) = 0;
};

// Shows the prompt and edits one line into `line` (at least 72 bytes) until
// Enter. Returns false when input ended before anything was typed; a line
// cut short by the end of input is returned as if Enter had been pressed.
// `cut`, when given, tells whether the line lost a character to the limit
// (a key ignored at it, a character pushed off the end, a function key's
// text cut there) since it was last erased whole.
// Pasted text is read before typed keys (console::wait_line_key).
bool read_line(Console& con, char* line, const char* prompt, EditWatcher* watcher = nullptr, bool* cut = nullptr);

}  // namespace zv::console
