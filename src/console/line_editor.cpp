// Placeholder: a plain reader until the editor lands.
#include "console/line_editor.h"

#include <cstring>

#include "console/console.h"

namespace zv::console {

bool read_line(char* line, const char* prompt) {
    console_put_text(prompt);
    std::size_t n = 0;
    for (;;) {
        set_cursor_shape(1);
        uint16_t k = wait_key();
        set_cursor_shape(0);
        if (input_ended() && n == 0) return false;
        char c = static_cast<char>(k & 0xFF);
        if (c == 13 || input_ended()) break;
        if (c == 8) {
            if (n > 0) { --n; console_put_text("\b \b"); }
        } else if (c >= 0x20 && c < 0x7F && n < kLineLimit) {
            line[n++] = c;
            console_put_char(c);
        }
    }
    line[n] = 0;
    console_new_line();
    return true;
}

void history_add(const char*) {}
std::size_t history_count() { return 0; }
const char* history_line(std::size_t) { return nullptr; }
void history_clear() {}

}  // namespace zv::console
