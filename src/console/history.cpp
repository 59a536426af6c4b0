#include "console/history.h"

#include <new>

namespace zv::console {

void History::add(const char* line) {
    if (line == nullptr || line[0] == 0) return;
    if (!lines_.empty() && lines_.back() == line) return;
    try {
        if (lines_.size() == kHistorySize) lines_.pop_front();
        lines_.emplace_back(line);
    } catch (const std::bad_alloc&) {
        // Without memory the line is simply not remembered.
    }
}

}  // namespace zv::console
