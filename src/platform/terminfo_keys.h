// What a terminal's terminfo entry says: the key strings it sends for the
// keys the program uses, paired with their PC key words, and the cursor and
// attribute strings the console device sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zv::platform {

// Empty when `term` is null or names no entry, or without the tinfo library.
// Reads the entry without printing anything and frees it again.
std::vector<std::pair<std::string, uint16_t>> terminfo_key_strings(const char* term);

// The entry's strings without their padding, empty where it has none;
// Ss comes with the DECSCUSR shapes 1 (blinking block) and 3 (blinking
// underline) filled in; BE and BD (bracketed paste on and off) are ncurses
// extended names.
struct TerminfoControls {
    // Initialised, so that a designated initialiser may leave any out.
    std::string civis{}, cnorm{}, cvvis{}, ss_block{}, ss_underline{}, se{}, blink{}, sgr0{}, el{}, rmkx{}, be{}, bd{},
        clear{};
};
// Nothing when `term` is null or names no entry, or without the tinfo
// library.
std::optional<TerminfoControls> terminfo_controls(const char* term);

}  // namespace zv::platform
