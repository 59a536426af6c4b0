// How the console device's bytes look on a terminal: the PC drew every byte
// other than BEL, BS, CR and LF as a character of its code page 437, one
// column each, and the line editor counts on that. Also the cursor and
// attribute sequences a terminal takes, which follow its terminfo entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zv::platform {

// Whether the locale the environment names (LC_ALL, else LC_CTYPE, else
// LANG; the first that is set and not empty) has UTF-8 as its character
// set, as setlocale and nl_langinfo(CODESET) would judge it. Any argument
// may be null.
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);
bool environment_is_utf8();

// The code page 437 glyph of a byte drawn rather than obeyed (control bytes
// other than BEL, BS, CR and LF, DEL, 80h..FFh) in UTF-8, one column wide;
// null for bytes that go out as they are.
const char* cp437_glyph(uint8_t byte);

// The other way: the byte whose glyph is the character in `utf8` (`length`
// bytes), as typing it on the PC's keyboard gave it, é 82h, ☺ 01h; -1 for a
// character the code page has no drawn byte for (€, and ASCII, whose
// characters are bytes of their own).
int cp437_byte(const char* utf8, std::size_t length);

// Appends what shows `bytes` on a terminal to `out`: each byte drawn rather
// than obeyed becomes its glyph in UTF-8, or '?' when the terminal does not
// take UTF-8.
void append_for_screen(std::string& out, const char* bytes, std::size_t count, bool utf8);

// The sequences the device sends; empty where the terminal has none.
struct TerminalControls {
    std::string cursor[3];    // hidden, underline (insert off), block (insert on)
    std::string blank_plain;  // with the cursor in column 0: blank the row, plain text after
    std::string blank_blink;  // the same, blinking text after
    std::string restore;      // attributes, cursor and keypad back to the terminal's own
    // Bracketed paste on and off: both or neither.
    std::string paste_on;
    std::string paste_off;
    std::string clear;  // the screen cleared, the cursor at its top left
};

// From the terminfo entry of `term` when there is one (and read_terminfo
// is set); otherwise the xterm forms for terminals known to take them, and
// nothing at all for the rest (dumb terminals, null). Bracketed paste is
// asked for where the entry has BE and BD, or else the name is one of
// those terminals; never on the Linux console, which sends no markers.
TerminalControls terminal_controls(const char* term, bool read_terminfo = true);

}  // namespace zv::platform
