#include "platform/warning.h"

#include <unistd.h>

#include "platform/files.h"

namespace zv::platform {

void warn(const std::string& text) {
    // A terminal in raw mode does not return the carriage at a line feed;
    // the warning starts at the left edge and leaves the cursor there.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const std::string line = std::string(terminal ? "\r" : "") + "zv: " + text + (terminal ? "\r\n" : "\n");
    write_all(STDERR_FILENO, line.data(), line.size());
}

}  // namespace zv::platform
