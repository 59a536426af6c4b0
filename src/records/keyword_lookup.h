// Finds a keyword in a table of rows that each carry a `name`, ignoring the
// letter case as every command keyword does.
#pragma once

#include <array>
#include <span>

namespace zv::records {

inline bool same_keyword(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// The first row whose name is `word`, or nullptr.
template <typename Row>
const Row* keyword_lookup(const char* word, std::span<const Row> table) {
    for (const Row& row : table)
        if (same_keyword(row.name, word)) return &row;
    return nullptr;
}

template <typename Row, std::size_t N>
const Row* keyword_lookup(const char* word, const Row (&table)[N]) {
    return keyword_lookup(word, std::span<const Row>(table));
}

template <typename Row, std::size_t N>
const Row* keyword_lookup(const char* word, const std::array<Row, N>& table) {
    return keyword_lookup(word, std::span<const Row>(table));
}

}  // namespace zv::records
