// Screen text as the console writes it: each lone "\n" made CR LF.
#pragma once

#include <cstddef>
#include <string>

namespace zv::test_support {

inline std::string crlf(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace zv::test_support
