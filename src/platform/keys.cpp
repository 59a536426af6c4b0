#include "platform/keys.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/terminal_output.h"
#include "platform/terminfo_keys.h"

namespace zv::platform {

namespace {

constexpr uint8_t kEsc = 0x1B;

// Modifier bits as xterm counts them in its parameter (value - 1).
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// Keys without an ASCII code, and their scan codes plain, with Shift, Ctrl
// and Alt. Shift leaves the cursor keys as they are, as on a PC.
enum Key : uint8_t { kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn, kF1 };
constexpr uint8_t kScans[][4] = {
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x52, 0x52, 0x92, 0xA2},  // Insert
    {0x53, 0x53, 0x93, 0xA3},  // Delete
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E},
    {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},                                                      // F11
    {0x86, 0x88, 0x8A, 0x8C},                                                      // F12
};
constexpr unsigned kKeyCount = sizeof kScans / sizeof kScans[0];

// With several modifiers held, Alt wins over Ctrl and Ctrl over Shift.
uint16_t key_word(unsigned k, unsigned mods) {
    int column = (mods & (kAlt | kMeta)) ? 3 : (mods & kCtrl) ? 2 : (mods & kShift) ? 1 : 0;
    return static_cast<uint16_t>(kScans[k][column] << 8);
}

// vt220 tilde numbers (CSI n ~). 25..34 are F13..F20, which DEC keyboards,
// the Linux console and rxvt send for Shift-F3..F10; 23 and 24 are taken
// for Shift-F1/F2 only where the terminal has no F11/F12 of its own.
struct Tilde {
    uint8_t key;
    uint8_t mods;
};
constexpr uint8_t kNo = 0xFF;
constexpr Tilde kTilde[] = {
    {kNo, 0},          {kHome, 0},        {kIns, 0},         {kDel, 0},         {kEnd, 0},          // 0..4
    {kPgUp, 0},        {kPgDn, 0},        {kHome, 0},        {kEnd, 0},         {kNo, 0},           // 5..9
    {kNo, 0},          {kF1, 0},          {kF1 + 1, 0},      {kF1 + 2, 0},      {kF1 + 3, 0},       // 10..14
    {kF1 + 4, 0},      {kNo, 0},          {kF1 + 5, 0},      {kF1 + 6, 0},      {kF1 + 7, 0},       // 15..19
    {kF1 + 8, 0},      {kF1 + 9, 0},      {kNo, 0},          {kF1 + 10, 0},     {kF1 + 11, 0},      // 20..24
    {kF1 + 2, kShift}, {kF1 + 3, kShift}, {kNo, 0},          {kF1 + 4, kShift}, {kF1 + 5, kShift},  // 25..29
    {kNo, 0},          {kF1 + 6, kShift}, {kF1 + 7, kShift}, {kF1 + 8, kShift}, {kF1 + 9, kShift},  // 30..34
};
constexpr unsigned kTildeCount = sizeof kTilde / sizeof kTilde[0];

// Final letters of CSI and SS3 keys.
unsigned letter_key(uint8_t f) {
    switch (f) {
        case 'A': return kUp;
        case 'B': return kDown;
        case 'C': return kRight;
        case 'D': return kLeft;
        case 'H': return kHome;
        case 'F': return kEnd;
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return kF1 + (f - 'P');
        default: return kNo;
    }
}

// PC scan codes of the US layout, for the characters a terminal sends as
// themselves (the program goes by the ASCII code; these are for fidelity).
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint8_t kPunctScan[33] = {  // ' ' .. '@'
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35, 0x0B,
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03};
constexpr uint8_t kBracketScan[6] = {0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29};  // [ \ ] ^ _ `
constexpr uint8_t kBraceScan[4] = {0x1A, 0x2B, 0x1B, 0x29};                // { | } ~

// Bytes 80h..FFh come as key words with that ASCII code and no scan code,
// one byte each, as a code-page character typed on DOS would: the editor
// ignores them, and a field that takes any character gets the byte. UTF-8
// is put together only where the decoder is told the terminal sends it.
uint16_t byte_word(uint8_t c) {
    unsigned scan = 0;
    if (c >= 'a' && c <= 'z') scan = kLetterScan[c - 'a'];
    else if (c >= 'A' && c <= 'Z') scan = kLetterScan[c - 'A'];
    else if (c >= ' ' && c <= '@') scan = kPunctScan[c - ' '];
    else if (c >= '[' && c <= '`') scan = kBracketScan[c - '['];
    else if (c >= '{' && c <= '~') scan = kBraceScan[c - '{'];
    else if (c >= 1 && c <= 26) scan = kLetterScan[c - 1];           // Ctrl-letters
    else if (c == 0) scan = 0x03;                                    // Ctrl-@
    else if (c >= 0x1C && c <= 0x1F) scan = kBracketScan[c - 0x1B];  // Ctrl-\ ] ^ _
    return static_cast<uint16_t>(scan << 8 | c);
}

// The PC's Alt form of a key sent as one byte, 0 where it has none (control
// bytes, bytes 80h..FFh). Alt gives the scan code alone; the top row has
// codes of its own (Alt-1..Alt-= are 78h..83h).
uint16_t alt_byte_word(uint8_t c) {
    switch (c) {
        case '\r': return 0x1C00;
        case 0x7F:
        case 0x08: return 0x0E00;
        case '\t': return 0xA500;
        case ' ': return 0x3920;  // Alt-Space is a space
        default: break;
    }
    if (c < 0x21 || c > 0x7E) return 0;
    unsigned scan = byte_word(c) >> 8;
    if (scan >= 0x02 && scan <= 0x0D) scan += 0x76;
    return static_cast<uint16_t>(scan << 8);
}

// A decoded key with Alt held as well; keys without an Alt form stay as
// they are.
uint16_t with_alt(uint16_t word) {
    if (word & 0xFF) {
        uint16_t alt = alt_byte_word(static_cast<uint8_t>(word & 0xFF));
        return alt ? alt : word;
    }
    unsigned scan = word >> 8;
    for (const auto& row : kScans) {
        for (uint8_t s : row) {
            if (s == scan) return static_cast<uint16_t>(row[3] << 8);
        }
    }
    return word;
}

uint16_t single_byte_word(uint8_t c) {
    switch (c) {
        case '\r':
        case '\n': return key::kEnter;
        case 0x7F:
        case 0x08: return key::kBackspace;  // whatever kbs says
        case '\t': return key::kTab;
        default: return byte_word(c);
    }
}

// Parameters of a CSI or SS3 sequence: decimal numbers split by ';'.
struct Params {
    unsigned count = 0;
    unsigned v[2] = {};
    bool ok = true;  // nothing but digits and ';'
};

// The xterm modifier parameter (1 + bits, 1 or absent for none).
bool modifiers(unsigned m, unsigned& mods) {
    if (m > 16) return false;
    mods = m ? m - 1 : 0;
    return true;
}

// Letter keys take "1;m" (xterm), "m" (older forms, SS3 5P) or nothing.
bool letter_modifiers(const Params& p, unsigned& mods) {
    if (p.count == 0) return modifiers(1, mods);
    if (p.count == 1) return modifiers(p.v[0], mods);
    if (p.count == 2 && p.v[0] <= 1) return modifiers(p.v[1], mods);
    return false;
}

// Bracketed paste: the terminal sends these around pasted text.
constexpr char kPasteStart[] = "\x1b[200~";
constexpr char kPasteEnd[] = "\x1b[201~";
constexpr std::size_t kMarkerLength = sizeof kPasteStart - 1;

enum class Marker { kNone, kPart, kStart, kEnd };

// What the bytes are to a paste marker: one, the start of one (they may
// still grow into it), or none.
Marker paste_marker(const uint8_t* bytes, std::size_t count) {
    const std::size_t n = std::min(count, kMarkerLength);
    const bool start = std::memcmp(bytes, kPasteStart, n) == 0;
    const bool end = std::memcmp(bytes, kPasteEnd, n) == 0;
    if (!start && !end) return Marker::kNone;
    if (count < kMarkerLength) return Marker::kPart;
    return start ? Marker::kStart : Marker::kEnd;
}

}  // namespace

KeyDecoder::KeyDecoder(const char* term, bool read_terminfo) {
    if (term == nullptr) return;
    std::string_view name(term);
    vt220_function_keys_ = name.starts_with("linux") || name.starts_with("rxvt");
    if (read_terminfo) {
        for (const auto& [bytes, word] : terminfo_key_strings(term)) add_key_string(bytes, word);
    }
}

void KeyDecoder::add_key_string(const std::string& bytes, uint16_t word) {
    if (bytes.size() < 2 || bytes.size() > kMaxSequence || static_cast<uint8_t>(bytes[0]) != kEsc) return;
    for (auto& entry : strings_) {
        if (entry.first == bytes) {
            entry.second = word;
            return;
        }
    }
    strings_.emplace_back(bytes, word);
}

KeyDecoder::Result KeyDecoder::decode(const uint8_t* bytes, std::size_t count, bool more_may_follow) {
    if (count == 0) return {more_may_follow ? Status::kIncomplete : Status::kNothing, 0, 0};
    if (skipping_) {
        Result r = skip_rest(bytes, count);
        if (r.used > 0) return r;
    }
    uint8_t c = bytes[0];
    if (c == '\n' && after_cr_) {
        after_cr_ = false;
        return {Status::kNothing, 0, 1};
    }
    if (c == kEsc && bracketed_paste_) {
        Result marker = take_paste_marker(bytes, count, more_may_follow);
        if (marker.status == Status::kIncomplete) return marker;
        if (marker.used > 0) {
            after_cr_ = false;
            return marker;
        }
    }
    // Pasted bytes come all at once, so an Escape among them is no Alt.
    const bool alt = alt_prefix_ && !pasting_;
    Result r = c >= 0x80 && utf8_ ? decode_utf8(bytes, count, more_may_follow)
               : c != kEsc        ? Result{Status::kKey, single_byte_word(c), 1}
               : alt && count > 1 ? decode_alt(bytes, count, more_may_follow)
                                  : decode_escape(bytes, count, more_may_follow, kMaxSequence);
    if (r.status != Status::kIncomplete) after_cr_ = r.used > 0 && bytes[r.used - 1] == '\r';
    return r;
}

// Escape and what came with it: a sequence, the Alt prefix before a key or
// before a sequence, or the Escape key on its own.
KeyDecoder::Result KeyDecoder::decode_alt(const uint8_t* bytes, std::size_t count, bool more_may_follow) {
    if (bytes[1] == kEsc) {
        // An Escape typed just before a paste is the Escape key: a marker
        // never takes it as its Alt.
        if (bracketed_paste_) {
            const Marker m = paste_marker(bytes + 1, count - 1);
            if (m == Marker::kPart && more_may_follow) return {Status::kIncomplete, 0, 0};
            if (m == Marker::kStart || m == Marker::kEnd) return {Status::kKey, key::kEscape, 1};
        }
        // The second Escape may start a sequence (Alt-F1 is ESC ESC O P);
        // if it does not, the first is a key of its own.
        Result tail = decode_escape(bytes + 1, count - 1, more_may_follow, kMaxSequence - 1);
        if (tail.status == Status::kIncomplete) return tail;
        if (tail.used < 2) return {Status::kKey, key::kEscape, 1};
        uint16_t word = tail.status == Status::kKey ? with_alt(tail.word) : 0;
        return {tail.status, word, tail.used + 1};
    }
    Result r = decode_escape(bytes, count, more_may_follow, kMaxSequence);
    // ESC [ and ESC O with nothing after them are Alt-[ and Alt-O.
    if (r.status == Status::kNothing && r.used == 2 && count == 2 && !more_may_follow)
        return {Status::kKey, alt_byte_word(bytes[1]), 2};
    if (r.status != Status::kKey || r.word != key::kEscape || r.used != 1) return r;
    uint16_t alt = alt_byte_word(bytes[1]);
    if (alt == 0) return r;  // Escape, then a control byte of its own
    return {Status::kKey, alt, 2};
}

KeyDecoder::Result KeyDecoder::take_paste_marker(const uint8_t* bytes, std::size_t count, bool more_may_follow) {
    const Marker m = paste_marker(bytes, count);
    if (m == Marker::kNone || (m == Marker::kPart && !more_may_follow)) return {Status::kNothing, 0, 0};
    if (m == Marker::kPart) return {Status::kIncomplete, 0, 0};
    // A start inside a paste, an end outside one: nothing changes.
    pasting_ = m == Marker::kStart;
    return {Status::kNothing, 0, kMarkerLength};
}

// The rest of a sequence that outgrew kMaxSequence: its parameter bytes and
// its final byte are swallowed, so none of it is typed into a line.
KeyDecoder::Result KeyDecoder::skip_rest(const uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count && bytes[i] >= 0x20 && bytes[i] <= 0x3F) ++i;
    if (i == count) return {Status::kNothing, 0, count};
    skipping_ = false;
    if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) ++i;
    return {Status::kNothing, 0, i};
}

// One character's bytes: a lead byte, then as many continuation bytes as it
// says. A byte that cannot stand there breaks the character off and is read
// afresh, so a broken character never takes the key after it.
KeyDecoder::Result KeyDecoder::decode_utf8(const uint8_t* bytes, std::size_t count, bool more_may_follow) {
    const uint8_t lead = bytes[0];
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 1;
    if (length == 1) return {Status::kNothing, 0, 1};  // a stray or impossible byte
    for (std::size_t i = 1; i < length; ++i) {
        if (i == count) {
            if (more_may_follow) return {Status::kIncomplete, 0, 0};
            return {Status::kNothing, 0, count};
        }
        if ((bytes[i] & 0xC0) != 0x80) return {Status::kNothing, 0, i};
    }
    const int code = cp437_byte(reinterpret_cast<const char*>(bytes), length);
    if (code < 0) return {Status::kNothing, 0, length};
    const uint16_t word = code < 0x20 ? typed_control_word(static_cast<uint8_t>(code)) : static_cast<uint16_t>(code);
    return {Status::kKey, word, length};
}

namespace {

using Result = KeyDecoder::Result;
using Status = KeyDecoder::Status;

// The bytes end inside a sequence: wait for the rest, or drop them when
// none may follow.
Result cut_off(std::size_t have, bool more_may_follow) {
    if (more_may_follow) return {Status::kIncomplete, 0, 0};
    return {Status::kNothing, 0, have};
}

// The terminal's own strings first, the longest that matches; wait while
// the bytes could still grow into a longer one. None when no string fits.
std::optional<Result> match_key_string(const std::vector<std::pair<std::string, uint16_t>>& strings,
                                       const uint8_t* bytes, std::size_t count, bool more_may_follow,
                                       std::size_t limit) {
    std::size_t best = 0;
    uint16_t best_word = 0;
    bool could_grow = false;
    for (const auto& [s, word] : strings) {
        if (s.size() > limit) continue;
        if (s.size() > count) {
            could_grow = could_grow || std::memcmp(s.data(), bytes, count) == 0;
        } else if (s.size() > best && std::memcmp(s.data(), bytes, s.size()) == 0) {
            best = s.size();
            best_word = word;
        }
    }
    if (could_grow && more_may_follow) return Result{Status::kIncomplete, 0, 0};
    if (best > 0) return Result{Status::kKey, best_word, best};
    return std::nullopt;
}

// Linux console F1..F5: CSI [ A..E.
Result linux_function_key(const uint8_t* bytes, std::size_t count, bool more_may_follow) {
    if (count == 3) return cut_off(3, more_may_follow);
    uint8_t f = bytes[3];
    if (f >= 'A' && f <= 'E') return {Status::kKey, key_word(kF1 + (f - 'A'), 0), 4};
    return {Status::kNothing, 0, std::size_t(f >= 0x40 && f <= 0x7E ? 4 : 3)};
}

// Parameter and intermediate bytes from bytes[2] up to the final byte
// (40h..7Eh, and rxvt's '$', which ends its Shift keys). Returns where
// they stop: at the final byte, at `count`, or at `limit`.
std::size_t read_parameters(const uint8_t* bytes, std::size_t count, std::size_t limit, Params& p) {
    bool had_param = false;
    std::size_t i = 2;
    for (; i < count && i < limit; ++i) {
        uint8_t b = bytes[i];
        if (b < 0x20 || b > 0x3F) break;
        // rxvt ends its Shift keys with '$' after a lone number; elsewhere
        // '$' is an intermediate byte (as in mode reports).
        if (b == '$' && had_param && p.count == 0 && p.ok) break;
        if (b >= '0' && b <= '9') {
            had_param = true;
            if (p.count < 2 && p.v[p.count] < 10000) p.v[p.count] = p.v[p.count] * 10 + (b - '0');
        } else if (b == ';') {
            had_param = true;
            if (++p.count >= 2) p.ok = false;  // no key has three
        } else {
            p.ok = false;  // private markers, intermediates: reports, not keys
        }
    }
    if (had_param) ++p.count;
    return i;
}

// A CSI or SS3 sequence read up to its final byte.
struct Sequence {
    bool csi;
    uint8_t final;
    const Params& p;
    bool vt220_function_keys;
};

uint16_t checked_key_word(unsigned k, unsigned mods) { return k < kKeyCount ? key_word(k, mods) : 0; }

// The key each kind of final byte stands for, 0 for none.

// vt220 keys, with xterm's modifier parameter or rxvt's finals.
uint16_t tilde_key(const Sequence& q) {
    const Params& p = q.p;
    unsigned mods = 0;
    if (p.count < 1 || p.count > 2 || p.v[0] >= kTildeCount) return 0;
    if (!modifiers(p.count == 2 ? p.v[1] : 1, mods)) return 0;
    unsigned n = p.v[0];
    unsigned k = kTilde[n].key;
    mods |= kTilde[n].mods;
    if (q.vt220_function_keys && (n == 23 || n == 24)) {
        k = kF1 + (n - 23);
        mods |= kShift;
    }
    if (q.final == '$') mods |= kShift;
    if (q.final == '^') mods |= kCtrl;
    if (q.final == '@') mods |= kCtrl | kShift;
    return checked_key_word(k, mods);
}

uint16_t shift_tab(const Sequence&) { return key::kShiftTab; }

// rxvt: CSI a..d are Shift-arrows, SS3 a..d Ctrl-arrows.
uint16_t rxvt_arrow(const Sequence& q) {
    unsigned mods = 0;
    if (!letter_modifiers(q.p, mods)) return 0;
    return checked_key_word(letter_key(static_cast<uint8_t>(q.final - 'a' + 'A')), mods | (q.csi ? kShift : kCtrl));
}

uint16_t keypad_enter(const Sequence&) { return key::kEnter; }

// Keypad * + , - . / 0..9.
uint16_t keypad_character(const Sequence& q) { return byte_word(static_cast<uint8_t>(q.final - 0x40)); }

// CSI 1;5R (Ctrl-F3) has the shape of a cursor position report for row 1;
// the program never asks for one, so it is a key. Reports for other rows
// have a first parameter above 1 and are dropped.
uint16_t letter_final_key(const Sequence& q) {
    unsigned mods = 0;
    if (!letter_modifiers(q.p, mods)) return 0;
    return checked_key_word(letter_key(q.final), mods);
}

enum Introducer : uint8_t { kCsi = 1, kSs3 = 2, kEither = kCsi | kSs3 };

// Final bytes first to last, after the introducers they follow; the first
// row that fits decides, and any other final is a letter key's.
struct FinalByte {
    uint8_t first;
    uint8_t last;
    uint8_t after;
    uint16_t (*key)(const Sequence&);
};
constexpr FinalByte kFinalBytes[] = {
    {'~', '~', kCsi, tilde_key},    {'$', '$', kCsi, tilde_key},        {'^', '^', kCsi, tilde_key},
    {'@', '@', kCsi, tilde_key},    {'Z', 'Z', kCsi, shift_tab},        {'a', 'd', kEither, rxvt_arrow},
    {'M', 'M', kSs3, keypad_enter}, {'j', 'y', kSs3, keypad_character},
};

uint16_t final_byte_key(const Sequence& q) {
    const uint8_t introducer = q.csi ? kCsi : kSs3;
    for (const FinalByte& row : kFinalBytes)
        if (q.final >= row.first && q.final <= row.last && (row.after & introducer)) return row.key(q);
    return letter_final_key(q);
}

}  // namespace

// `limit` is how long the sequence may grow before it is given up on; it
// depends on where the sequence starts, never on how much has been read.
KeyDecoder::Result KeyDecoder::decode_escape(const uint8_t* bytes, std::size_t count, bool more_may_follow,
                                             std::size_t limit) {
    if (const std::optional<Result> r = match_key_string(strings_, bytes, count, more_may_follow, limit)) return *r;
    if (count == 1) {
        if (more_may_follow) return {Status::kIncomplete, 0, 0};
        return {Status::kKey, key::kEscape, 1};
    }
    // Escape followed by anything else is the Escape key; the next byte is
    // a key of its own (decode_alt makes Alt keys of the pair on a keyboard).
    if (bytes[1] != '[' && bytes[1] != 'O') return {Status::kKey, key::kEscape, 1};
    const bool csi = bytes[1] == '[';
    if (csi && count > 2 && bytes[2] == '[') return linux_function_key(bytes, count, more_may_follow);
    return decode_sequence(bytes, count, more_may_follow, limit, csi);
}

KeyDecoder::Result KeyDecoder::decode_sequence(const uint8_t* bytes, std::size_t count, bool more_may_follow,
                                               std::size_t limit, bool csi) {
    Params p;
    const std::size_t i = read_parameters(bytes, count, limit, p);
    if (i == limit) {
        // Too long for any key: given up on, and the rest is swallowed.
        skipping_ = true;
        return {Status::kNothing, 0, limit};
    }
    if (i == count) return cut_off(count, more_may_follow);
    const uint8_t f = bytes[i];
    // Another byte breaks the sequence off: drop what came before it and
    // let that byte be read afresh (it may start the next key).
    if (f != '$' && (f < 0x40 || f > 0x7E)) return {Status::kNothing, 0, i};
    const std::size_t used = i + 1;
    const uint16_t word = p.ok ? final_byte_key(Sequence{csi, f, p, vt220_function_keys_}) : 0;
    if (word == 0) return {Status::kNothing, 0, used};
    return {Status::kKey, word, used};
}

uint8_t typed_character(uint16_t word) {
    if (word & 0xFF) return static_cast<uint8_t>(word & 0xFF);
    const unsigned scan = word >> 8;
    return scan > 0xC0 && scan < 0xE0 ? static_cast<uint8_t>(scan - 0xC0) : 0;
}

namespace {

// The wait ESCDELAY gives, or -1 when it gives none: not a whole number of
// milliseconds from 0 to the limit.
int escape_wait_given(const char* escdelay) {
    long ms = 0;
    for (const char* p = escdelay; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        if (ms <= kMaxEscapeWait) ms = ms * 10 + (*p - '0');
    }
    return ms > kMaxEscapeWait ? -1 : static_cast<int>(ms);
}

}  // namespace

int escape_wait_ms(const char* escdelay) {
    if (escdelay == nullptr || *escdelay == '\0') return kDefaultEscapeWait;
    const int ms = escape_wait_given(escdelay);
    return ms < 0 ? kDefaultEscapeWait : ms;
}

std::string escape_wait_notice(const char* escdelay) {
    if (escdelay == nullptr || *escdelay == '\0' || escape_wait_given(escdelay) >= 0) return {};
    return "ESCDELAY=" + std::string(escdelay) + " is not 0 to " + std::to_string(kMaxEscapeWait) +
           " milliseconds; the Escape wait stays " + std::to_string(kDefaultEscapeWait) + " ms";
}

}  // namespace zv::platform
