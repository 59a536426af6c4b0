// Finds a keyword in a table of rows that each carry a `name`, ignoring the
// letter case as every command keyword does.
#pragma once

#include <iterator>

namespace zv::settings {

inline bool same_keyword(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// The first row of `table` (an array or a span of rows) whose name is
// `word`, or nullptr.
template <typename Table>
auto keyword_lookup(const char* word, const Table& table) -> decltype(&*std::begin(table)) {
    for (const auto& row : table)
        if (same_keyword(row.name, word)) return &row;
    return nullptr;
}

}  // namespace zv::settings
