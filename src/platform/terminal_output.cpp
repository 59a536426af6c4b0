#include "platform/terminal_output.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/terminfo_keys.h"

namespace zv::platform {

namespace {

// 00h is drawn blank, as on the PC; 07h, 08h, 0Ah and 0Dh are never drawn.
const char* const kLow[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 00h
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 10h
};

// 80h-FFh
const char* const kHigh[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",       // 80h
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",       // 90h
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",       // A0h
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",       // B0h
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",       // C0h
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",       // D0h
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",       // E0h
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",  // F0h
};

constexpr char kDel[] = "⌂";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
    const char* name = nullptr;
    for (const char* v : {lc_all, lc_ctype, lang}) {
        if (v != nullptr && *v != '\0') {
            name = v;
            break;
        }
    }
    if (name == nullptr) return false;  // the C locale
    // language_territory.codeset@modifier; the codeset is compared the way
    // the C library normalises it: case and punctuation do not count.
    std::string_view n(name);
    std::size_t dot = n.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view codeset = n.substr(dot + 1, n.find('@', dot) - dot - 1);
    std::string folded;
    for (char c : codeset) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) folded += lower(c);
    }
    return folded == "utf8";
}

bool environment_is_utf8() {
    return locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

const char* cp437_glyph(uint8_t byte) {
    switch (byte) {
        case '\a':
        case '\b':
        case '\n':
        case '\r': return nullptr;
        case 0x7F: return kDel;
        default: break;
    }
    if (byte < 0x20) return kLow[byte];
    if (byte >= 0x80) return kHigh[byte - 0x80];
    return nullptr;
}

int cp437_byte(const char* utf8, std::size_t length) {
    if (length < 2) return -1;
    for (unsigned b = 0; b < 256; ++b) {
        const char* glyph = cp437_glyph(static_cast<uint8_t>(b));
        if (glyph != nullptr && std::strlen(glyph) == length && std::memcmp(glyph, utf8, length) == 0)
            return static_cast<int>(b);
    }
    return -1;
}

void append_for_screen(std::string& out, const char* bytes, std::size_t count, bool utf8) {
    for (std::size_t i = 0; i < count; ++i) {
        const char* glyph = cp437_glyph(static_cast<uint8_t>(bytes[i]));
        if (glyph == nullptr) out += bytes[i];
        else if (utf8) out += glyph;
        else out += '?';
    }
}

namespace {

// Terminals that take the xterm sequences even without a terminfo entry.
bool known_xterm_like(std::string_view term) {
    for (std::string_view prefix : {"xterm", "screen", "tmux", "rxvt", "vte", "gnome", "konsole", "alacritty", "kitty",
                                    "foot", "wezterm", "putty", "st-"}) {
        if (term.starts_with(prefix)) return true;
    }
    return term == "st";
}

}  // namespace

TerminalControls terminal_controls(const char* term, bool read_terminfo) {
    TerminalControls c;
    if (term == nullptr || *term == '\0') return c;
    std::optional<TerminfoControls> entry;
    if (read_terminfo) entry = terminfo_controls(term);
    if (!entry) {
        std::string_view name(term);
        bool linux_console = name == "linux" || name.starts_with("linux-");
        if (!linux_console && !known_xterm_like(name)) return c;
        // The Linux console has no DECSCUSR; its own shapes are left alone.
        entry = TerminfoControls{.civis = "\x1b[?25l",
                                 .cnorm = "\x1b[?25h",
                                 .blink = "\x1b[5m",
                                 .sgr0 = "\x1b[m",
                                 .el = "\x1b[K",
                                 .clear = "\x1b[H\x1b[2J"};
        if (!linux_console) {
            entry->rmkx = "\x1b[?1l\x1b>";
            entry->ss_block = "\x1b[1 q";
            entry->ss_underline = "\x1b[3 q";
            entry->se = "\x1b[0 q";
        }
    }
    const TerminfoControls& t = *entry;
    c.cursor[0] = t.civis;
    // The PC cursor blinks: Ss gives a blinking underline or block. Without
    // it the terminal's normal cursor stands for the underline and its very
    // visible one for the block.
    if (!t.ss_underline.empty()) {
        c.cursor[1] = t.cnorm + t.ss_underline;
        c.cursor[2] = t.cnorm + t.ss_block;
    } else {
        c.cursor[1] = t.cnorm;
        c.cursor[2] = t.cnorm + t.cvvis;
    }
    c.blank_plain = t.el + t.sgr0;
    c.blank_blink = t.el + t.blink;
    // The program never asks for the keypad's application mode, but a
    // command run from it may leave it on: the shell gets plain keys back.
    c.restore = t.sgr0 + t.se + t.cnorm + t.rmkx;
    if (!t.be.empty() && !t.bd.empty()) {
        c.paste_on = t.be;
        c.paste_off = t.bd;
    } else if (known_xterm_like(term)) {
        c.paste_on = "\x1b[?2004h";
        c.paste_off = "\x1b[?2004l";
    }
    c.clear = t.clear;
    return c;
}

}  // namespace zv::platform
