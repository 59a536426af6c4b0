/*
 * Reads one byte's new value key by key into a short text buffer. Each key edits the text, is
 * ignored, or closes the field. On closing, a character or decimal entry is rewritten as two hex
 * digits, so value() only ever parses hex, while the width left on the screen is handed back
 * separately. A lone "#" is not rewritten and counts as no value.
 */
#include "memcmd/entry_field.h"

#include <cstdio>

#include "platform/keys.h"

namespace zv::memcmd {

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Checks no bounds itself: accepts() and the quote branch stop at four characters, as in "#255",
// which leaves room for the zero byte.
void append(EntryField& field, char c) {
    field.text[field.length++] = c;
    field.text[field.length] = 0;
}

// Whether the field takes `c` after what it holds.
bool accepts(const EntryField& field, char c) {
    if (field.length == 0) return c == '\'' || c == '#' || is_hex_digit(c);
    const char first = field.text[0];
    if (is_hex_digit(first)) return field.length < 2 && is_hex_digit(c);
    if (first == '#') {
        if (field.length >= 4 || c < '0' || c > '9') return false;
        // With "#25" held, a 5 makes 255 and is taken; a 6 would make 256 and is ignored.
        int so_far = 0;
        for (int i = 1; i < field.length; ++i) so_far = so_far * 10 + (field.text[i] - '0');
        return so_far * 10 + (c - '0') < 256;
    }
    return false;  // "'" with its character
}

}  // namespace

bool EntryField::has_value() const { return length > 0 && is_hex_digit(text[0]); }

void EntryField::set(uint8_t byte) {
    std::snprintf(text, sizeof text, "%02X", byte);
    length = 2;
}

uint8_t EntryField::value() const {
    unsigned v = 0;
    // One digit is enough: "A" gives 10, and "3F" gives 3 * 16 + 15 = 63.
    for (int i = 0; i < length; ++i) v = v * 16 + static_cast<unsigned>(hex_value(text[i]));
    return static_cast<uint8_t>(v);
}

uint8_t read_entry_field(console::Console& con, EntryField& field, int& shown) {
    if (field.length) console::console_put_text(con, field.text);
    console::set_cursor_shape(con, 1);
    uint8_t closing = 0;
    while (!closing) {
        const uint16_t word = console::wait_key(con);
        const char c = static_cast<char>(word & 0xFF);
        // Tested before the quote branch, so Backspace after "'" removes the quote instead of
        // becoming its character.
        if (c == kFieldBackspace) {
            if (field.length == 0) {
                closing = kFieldBackspace;
            } else {
                field.text[--field.length] = 0;
                console::console_put_text(con, "\b \b");
            }
        } else if (field.length == 1 && field.text[0] == '\'') {
            // Any key is the character here, Space, Enter and Ctrl-C too,
            // and a character typed on a UTF-8 terminal (☺ too) is its byte.
            const uint8_t u = platform::typed_character(word);
            append(field, static_cast<char>(u));
            // One column per byte, printable or not, keeps the screen width equal to the length.
            console::console_put_char(con, u >= 0x20 && u <= 0x7E ? static_cast<char>(u) : '.');
        } else if (c == kFieldSpace || c == kFieldEnter || c == kFieldCancel) {
            closing = static_cast<uint8_t>(c);
        } else if (accepts(field, c)) {
            append(field, c);
            console::console_put_char(con, c);
        }
    }
    // Taken before the rewrite: "#200" fills four columns but becomes "C8", and Edit backs up by
    // this count to overprint the entry.
    shown = field.length;
    if (field.length == 2 && field.text[0] == '\'') {
        field.set(static_cast<uint8_t>(field.text[1]));
    } else if (field.length > 1 && field.text[0] == '#') {
        unsigned v = 0;
        for (int i = 1; i < field.length; ++i) v = v * 10 + static_cast<unsigned>(field.text[i] - '0');
        field.set(static_cast<uint8_t>(v));
    }
    console::set_cursor_shape(con, 0);
    return closing;
}

}  // namespace zv::memcmd
