#include "platform/warning.h"

#include <unistd.h>

#include "platform/files.h"

namespace zv::platform {

void warn(const std::string& text) {
    // On a terminal the cursor may stand anywhere in a line the program has
    // not ended yet, and in raw mode a line feed alone does not return the
    // carriage: the warning takes lines of its own and leaves the cursor at
    // the left edge.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const std::string line = std::string(terminal ? "\r\n" : "") + "zv: " + text + (terminal ? "\r\n" : "\n");
    write_all(STDERR_FILENO, line.data(), line.size());
}

}  // namespace zv::platform
