// The key strings a terminal's terminfo entry gives for the keys the
// program uses, paired with their PC key words.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zv::platform {

// Empty when `term` is null or names no entry, or without the tinfo library.
// Reads the entry without printing anything and frees it again.
std::vector<std::pair<std::string, uint16_t>> terminfo_key_strings(const char* term);

}  // namespace zv::platform
