// The last lines entered at the keyboard, oldest first.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace zv::console {

constexpr std::size_t kHistorySize = 50;

class History {
public:
    // Empty lines and a repeat of the newest line are not kept; past 50
    // lines the oldest goes. A line that cannot be copied is not kept.
    void add(const char* line);
    std::size_t count() const { return lines_.size(); }
    const char* line(std::size_t index) const {  // 0 is the oldest
        return index < lines_.size() ? lines_[index].c_str() : nullptr;
    }
    void clear() { lines_.clear(); }

private:
    std::deque<std::string> lines_;
};

}  // namespace zv::console
