#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal_output.h"
#include "platform/terminfo_keys.h"

namespace zv::platform {
namespace {

using Status = KeyDecoder::Status;
using Words = std::vector<uint16_t>;

// Feeds `input` the way a terminal reader does: `step` bytes per read,
// decoding after each read and answering "incomplete" with another read
// until the input is used up.
Words type_keys(KeyDecoder& d, std::string_view input, std::size_t step, std::vector<bool>* pasted = nullptr) {
    Words words;
    std::string buf;
    std::size_t pos = 0;
    auto read = [&] {
        std::size_t n = std::min(step, input.size() - pos);
        buf.append(input.substr(pos, n));
        pos += n;
    };
    while (pos < input.size() || !buf.empty()) {
        if (buf.empty()) read();
        bool more = pos < input.size();
        auto r = d.decode(reinterpret_cast<const uint8_t*>(buf.data()), buf.size(), more);
        if (r.status == Status::kIncomplete) {
            if (!more || buf.size() >= KeyDecoder::kMaxSequence) {
                ADD_FAILURE() << "incomplete with " << buf.size() << " bytes in hand";
                break;
            }
            read();
            continue;
        }
        if (r.used == 0 || r.used > buf.size()) {
            ADD_FAILURE() << "used " << r.used << " of " << buf.size();
            break;
        }
        buf.erase(0, r.used);
        if (r.status == Status::kKey) {
            words.push_back(r.word);
            if (pasted) pasted->push_back(d.pasting());
        }
    }
    return words;
}

// The keys a fresh copy of `d` makes of `input`. The bytes alone decide:
// read whole or in pieces of any one length, they give the same keys.
Words keys_of(const KeyDecoder& d, std::string_view input) {
    KeyDecoder whole_decoder = d;
    Words whole = type_keys(whole_decoder, input, input.size());
    for (std::size_t step = 1; step < input.size(); ++step) {
        KeyDecoder pieces = d;
        EXPECT_EQ(type_keys(pieces, input, step), whole)
            << "read " << step << " at a time: " << testing::PrintToString(std::string(input));
    }
    return whole;
}

KeyDecoder keyboard_decoder() {
    KeyDecoder d(nullptr, false);
    d.set_alt_prefix(true);
    return d;
}

struct Case {
    const char* bytes;
    uint16_t word;
};

std::string bytes_of(const char* s) { return s[0] == '\0' ? std::string(1, '\0') : std::string(s); }

// What every terminal reading agrees on (TERM-dependent readings below).
const Case kCommon[] = {
    // Single bytes.
    {"\r", key::kEnter},
    {"\n", key::kEnter},
    {"\x7f", key::kBackspace},
    {"\b", key::kBackspace},
    {"\t", key::kTab},
    {"\x03", key::kCtrlC},
    {"\x13", key::kCtrlS},
    {"\x01", 0x1E01},
    {"\x1a", 0x2C1A},
    {"\x1c", 0x2B1C},
    {"\x1f", 0x0C1F},
    {"", 0x0300},
    {"a", 0x1E61},
    {"A", 0x1E41},
    {"z", 0x2C7A},
    {"1", 0x0231},
    {"0", 0x0B30},
    {" ", 0x3920},
    {"~", 0x297E},
    {"@", 0x0340},
    {"[", 0x1A5B},
    {"?", 0x353F},
    {"\x80", 0x0080},
    {"\xc3", 0x00C3},
    {"\xff", 0x00FF},
    // Cursor keys, normal and application mode, vt220 and rxvt forms.
    {"\x1b[A", key::kUp},
    {"\x1b[B", key::kDown},
    {"\x1b[C", key::kRight},
    {"\x1b[D", key::kLeft},
    {"\x1bOA", key::kUp},
    {"\x1bOD", key::kLeft},
    {"\x1b[H", key::kHome},
    {"\x1b[F", key::kEnd},
    {"\x1bOH", key::kHome},
    {"\x1bOF", key::kEnd},
    {"\x1b[1~", key::kHome},
    {"\x1b[7~", key::kHome},
    {"\x1b[4~", key::kEnd},
    {"\x1b[8~", key::kEnd},
    {"\x1b[2~", key::kInsert},
    {"\x1b[3~", key::kDelete},
    {"\x1b[5~", key::kPageUp},
    {"\x1b[6~", key::kPageDown},
    {"\x1b[Z", key::kShiftTab},
    // xterm modifier parameter: Shift is dropped, Alt beats Ctrl beats Shift.
    {"\x1b[1;5D", key::kCtrlLeft},
    {"\x1b[1;5C", key::kCtrlRight},
    {"\x1b[1;5H", key::kCtrlHome},
    {"\x1b[1;5F", key::kCtrlEnd},
    {"\x1b[1;5A", 0x8D00},
    {"\x1b[1;5B", 0x9100},
    {"\x1b[1;2A", key::kUp},
    {"\x1b[1;2D", key::kLeft},
    {"\x1b[1;3A", 0x9800},
    {"\x1b[1;3B", 0xA000},
    {"\x1b[1;3D", 0x9B00},
    {"\x1b[1;3C", 0x9D00},
    {"\x1b[1;3H", 0x9700},
    {"\x1b[1;3F", 0x9F00},
    {"\x1b[1;7D", 0x9B00},
    {"\x1b[1;6C", key::kCtrlRight},
    {"\x1b[1;9D", 0x9B00},
    {"\x1b[3;5~", 0x9300},
    {"\x1b[2;5~", 0x9200},
    {"\x1b[5;5~", 0x8400},
    {"\x1b[6;5~", 0x7600},
    {"\x1b[5;3~", 0x9900},
    {"\x1b[6;3~", 0xA100},
    {"\x1b[2;3~", 0xA200},
    {"\x1b[3;3~", 0xA300},
    {"\x1b[3;2~", key::kDelete},
    // Function keys.
    {"\x1bOP", key::kF1},
    {"\x1bOQ", 0x3C00},
    {"\x1bOR", 0x3D00},
    {"\x1bOS", 0x3E00},
    {"\x1b[11~", key::kF1},
    {"\x1b[14~", 0x3E00},
    {"\x1b[15~", 0x3F00},
    {"\x1b[17~", 0x4000},
    {"\x1b[21~", 0x4400},
    {"\x1b[1;2P", key::kShiftF1},
    {"\x1b[1;2S", 0x5700},
    {"\x1b[15;2~", 0x5800},
    {"\x1b[21;2~", 0x5D00},
    {"\x1b[1;5P", key::kCtrlF1},
    {"\x1b[1;5R", 0x6000},  // Ctrl-F3, not a cursor position report
    {"\x1b[21;5~", 0x6700},
    {"\x1b[1;3P", key::kAltF1},
    {"\x1b[13;3~", 0x6A00},
    {"\x1b[21;3~", 0x7100},
    {"\x1b[20;7~", 0x7000},
    {"\x1b[19;6~", 0x6500},
    {"\x1b[25~", 0x5600},
    {"\x1b[29~", 0x5900},
    {"\x1b[34~", 0x5D00},
    // Linux console F1..F5.
    {"\x1b[[A", key::kF1},
    {"\x1b[[C", 0x3D00},
    {"\x1b[[E", 0x3F00},
    // rxvt: $ ^ @ finals, SS3 a..d Ctrl-arrows, CSI a..d Shift-arrows.
    {"\x1b[11^", key::kCtrlF1},
    {"\x1b[21^", 0x6700},
    {"\x1b[3$", key::kDelete},
    {"\x1b[7^", key::kCtrlHome},
    {"\x1b[8^", key::kCtrlEnd},
    {"\x1b[2@", 0x9200},
    {"\x1b[5^", 0x8400},
    {"\x1bOd", key::kCtrlLeft},
    {"\x1bOc", key::kCtrlRight},
    {"\x1bOa", 0x8D00},
    {"\x1bOb", 0x9100},
    {"\x1b[a", key::kUp},
    {"\x1b[d", key::kLeft},
    // Old forms: the modifier right after SS3 or CSI.
    {"\x1bO5P", key::kCtrlF1},
    {"\x1bO2R", 0x5600},
    {"\x1bO3S", 0x6B00},
    {"\x1bO5D", key::kCtrlLeft},
    {"\x1b[5C", key::kCtrlRight},
    // Application keypad.
    {"\x1bOM", key::kEnter},
    {"\x1bOp", 0x0B30},
    {"\x1bOk", 0x0D2B},
};

void expect_cases(const KeyDecoder& d, const Case* begin, const Case* end, const char* term) {
    for (const Case* c = begin; c != end; ++c) {
        std::string in = bytes_of(c->bytes);
        EXPECT_EQ(keys_of(d, in), Words{c->word}) << "TERM " << term << ", bytes " << testing::PrintToString(in);
    }
}

TEST(KeyDecoder, DecodesTheKeysOfXtermLinuxAndRxvt) {
    KeyDecoder d(nullptr, false);
    expect_cases(d, std::begin(kCommon), std::end(kCommon), "(none)");
    // The Alt prefix reading of a keyboard leaves every sequence as it is.
    expect_cases(keyboard_decoder(), std::begin(kCommon), std::end(kCommon), "(keyboard)");
}

// Every key of the line editor's key map and all forty function keys, as
// xterm sends them, give the PC's key code: the ASCII code, or the scan
// code times 256 for a key without one.
TEST(KeyDecoder, EveryEditorAndFunctionKeyHasThePcKeyCode) {
    struct Key {
        const char* name;
        const char* bytes;
        uint16_t code;
    };
    const Key keys[] = {
        {"Enter", "\r", 13},
        {"Escape", "\x1b", 27},
        {"Ctrl-Home", "\x1b[1;5H", 0x7700},
        {"Backspace", "\x7f", 8},
        {"Delete", "\x1b[3~", 0x5300},
        {"Left", "\x1b[D", 0x4B00},
        {"Right", "\x1b[C", 0x4D00},
        {"Home", "\x1b[H", 0x4700},
        {"End", "\x1b[F", 0x4F00},
        {"Tab", "\t", 9},
        {"Shift-Tab", "\x1b[Z", 0x0F00},
        {"Ctrl-Left", "\x1b[1;5D", 0x7300},
        {"Ctrl-Right", "\x1b[1;5C", 0x7400},
        {"Ctrl-End", "\x1b[1;5F", 0x7500},
        {"Insert", "\x1b[2~", 0x5200},
        {"Up", "\x1b[A", 0x4800},
        {"Down", "\x1b[B", 0x5000},
        {"F1", "\x1bOP", 0x3B00},
        {"F2", "\x1bOQ", 0x3C00},
        {"F3", "\x1bOR", 0x3D00},
        {"F4", "\x1bOS", 0x3E00},
        {"F5", "\x1b[15~", 0x3F00},
        {"F6", "\x1b[17~", 0x4000},
        {"F7", "\x1b[18~", 0x4100},
        {"F8", "\x1b[19~", 0x4200},
        {"F9", "\x1b[20~", 0x4300},
        {"F10", "\x1b[21~", 0x4400},
        {"Shift-F1", "\x1b[1;2P", 0x5400},
        {"Shift-F2", "\x1b[1;2Q", 0x5500},
        {"Shift-F3", "\x1b[1;2R", 0x5600},
        {"Shift-F4", "\x1b[1;2S", 0x5700},
        {"Shift-F5", "\x1b[15;2~", 0x5800},
        {"Shift-F6", "\x1b[17;2~", 0x5900},
        {"Shift-F7", "\x1b[18;2~", 0x5A00},
        {"Shift-F8", "\x1b[19;2~", 0x5B00},
        {"Shift-F9", "\x1b[20;2~", 0x5C00},
        {"Shift-F10", "\x1b[21;2~", 0x5D00},
        {"Ctrl-F1", "\x1b[1;5P", 0x5E00},
        {"Ctrl-F2", "\x1b[1;5Q", 0x5F00},
        {"Ctrl-F3", "\x1b[1;5R", 0x6000},
        {"Ctrl-F4", "\x1b[1;5S", 0x6100},
        {"Ctrl-F5", "\x1b[15;5~", 0x6200},
        {"Ctrl-F6", "\x1b[17;5~", 0x6300},
        {"Ctrl-F7", "\x1b[18;5~", 0x6400},
        {"Ctrl-F8", "\x1b[19;5~", 0x6500},
        {"Ctrl-F9", "\x1b[20;5~", 0x6600},
        {"Ctrl-F10", "\x1b[21;5~", 0x6700},
        {"Alt-F1", "\x1b[1;3P", 0x6800},
        {"Alt-F2", "\x1b[1;3Q", 0x6900},
        {"Alt-F3", "\x1b[1;3R", 0x6A00},
        {"Alt-F4", "\x1b[1;3S", 0x6B00},
        {"Alt-F5", "\x1b[15;3~", 0x6C00},
        {"Alt-F6", "\x1b[17;3~", 0x6D00},
        {"Alt-F7", "\x1b[18;3~", 0x6E00},
        {"Alt-F8", "\x1b[19;3~", 0x6F00},
        {"Alt-F9", "\x1b[20;3~", 0x7000},
        {"Alt-F10", "\x1b[21;3~", 0x7100},
    };
    for (const Key& k : keys) {
        KeyDecoder d(nullptr, false);
        const Words words = keys_of(d, k.bytes);
        ASSERT_EQ(words.size(), 1u) << k.name;
        const uint16_t code = (words[0] & 0xFF) != 0 ? words[0] & 0xFF : words[0];
        EXPECT_EQ(code, k.code) << k.name;
    }
}

// The real terminfo entries, where the system has them, must only add to
// the built-in readings, never spoil them.
TEST(KeyDecoder, TerminfoEntriesKeepTheBuiltInReadings) {
    for (const char* term : {"xterm", "xterm-256color", "linux", "rxvt-unicode", "screen", "tmux-256color", "vt220"}) {
        KeyDecoder d(term);
        expect_cases(d, std::begin(kCommon), std::end(kCommon), term);
    }
}

TEST(KeyDecoder, TermPicksF11OrShiftF1) {
    struct TermCase {
        const char* term;
        const char* bytes;
        uint16_t word;
    };
    const TermCase cases[] = {
        {"xterm", "\x1b[23~", 0x8500},
        {"xterm", "\x1b[24~", 0x8600},
        {"xterm", "\x1b[23;2~", 0x8700},
        {"xterm", "\x1b[24;5~", 0x8A00},
        {"xterm", "\x1b[23;3~", 0x8B00},
        {"linux", "\x1b[23~", key::kShiftF1},
        {"linux", "\x1b[24~", 0x5500},
        {"rxvt-unicode", "\x1b[23~", key::kShiftF1},
        {"rxvt-unicode", "\x1b[23$", key::kShiftF1},
        {"rxvt-unicode", "\x1b[23^", key::kCtrlF1},
        {"rxvt", "\x1b[24@", 0x5F00},
    };
    for (const auto& c : cases) {
        KeyDecoder d(c.term, false);
        EXPECT_EQ(keys_of(d, c.bytes), Words{c.word}) << c.term << " " << testing::PrintToString(c.bytes);
    }
}

// Any piece of a sequence waits for the rest; cut off for good it gives
// nothing, except a lone Escape, which is the key.
TEST(KeyDecoder, CutOffSequences) {
    for (const Case& c : kCommon) {
        std::string in = bytes_of(c.bytes);
        for (std::size_t n = 1; n < in.size(); ++n) {
            KeyDecoder d(nullptr, false);
            auto p = reinterpret_cast<const uint8_t*>(in.data());
            EXPECT_EQ(d.decode(p, n, true).status, Status::kIncomplete) << testing::PrintToString(in.substr(0, n));
            auto r = d.decode(p, n, false);
            if (n == 1) {
                EXPECT_EQ(r.status, Status::kKey);
                EXPECT_EQ(r.word, key::kEscape);
                EXPECT_EQ(r.used, 1u);
            } else {
                EXPECT_EQ(r.status, Status::kNothing) << testing::PrintToString(in.substr(0, n));
                EXPECT_EQ(r.used, n);
            }
        }
    }
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    const char* unknown[] = {
        "\x1b[99~",   "\x1b[30~",     "\x1b[1;5;3A", "\x1b[24;80R",  "\x1b[2;5R",  // position reports
        "\x1b[?1;2c", "\x1b[>0;1;0c", "\x1b[1;99A",  "\x1b[3 q",     "\x1b[E",    "\x1bOz",
        "\x1b[[Z",    "\x1b[<0;3;4M", "\x1b[1;2$y",  "\x1b[27;5;9~", "\x1b[200~",
    };
    for (const char* seq : unknown) {
        KeyDecoder d(nullptr, false);
        EXPECT_EQ(keys_of(d, std::string(seq) + "x"), Words{0x2D78}) << testing::PrintToString(seq);
    }
}

// Each kind of final byte is a key only after its own introducer, and a
// range of finals ends where its keys end: the first and last final of a
// range and the bytes just outside it.
TEST(KeyDecoder, FinalBytesTakeTheirIntroducerAndRange) {
    struct Final {
        const char* bytes;
        uint16_t word;  // 0: no key
    };
    const Final finals[] = {
        {"\x1bOj", 0x092A},
        {"\x1bOy", 0x0A39},
        {"\x1bOi", 0},
        {"\x1bOz", 0},
        {"\x1b[j", 0},
        {"\x1b[a", key::kUp},
        {"\x1b[d", key::kLeft},
        {"\x1b[`", 0},
        {"\x1b[e", 0},
        {"\x1bOa", 0x8D00},
        {"\x1bOd", key::kCtrlLeft},
        {"\x1bO`", 0},
        {"\x1bOe", 0},
        {"\x1bOM", key::kEnter},
        {"\x1b[M", 0},
        {"\x1b[Z", key::kShiftTab},
        {"\x1bOZ", 0},
        {"\x1b[3~", key::kDelete},
        {"\x1bO3~", 0},
        {"\x1b[3$", key::kDelete},
        {"\x1bO3$", 0},
        {"\x1b[5^", 0x8400},
        {"\x1bO5^", 0},
        {"\x1b[2@", 0x9200},
        {"\x1bO2@", 0},
    };
    for (const Final& f : finals) {
        KeyDecoder d(nullptr, false);
        const Words want = f.word ? Words{f.word, 0x2D78} : Words{0x2D78};
        EXPECT_EQ(keys_of(d, std::string(f.bytes) + "x"), want) << testing::PrintToString(f.bytes);
    }
}

TEST(KeyDecoder, EscapeAndBrokenSequences) {
    struct Run {
        const char* bytes;
        Words words;
    };
    const Run runs[] = {
        {"\x1b", {key::kEscape}},
        {"\x1b"
         "a",
         {key::kEscape, 0x1E61}},  // Alt-a: Escape, then a
        {"\x1b\x1b", {key::kEscape, key::kEscape}},
        {"\x1b\x1b[A", {key::kEscape, key::kUp}},
        {"\x1b\x1bOP", {key::kEscape, key::kF1}},
        {"\x1b\r", {key::kEscape, key::kEnter}},
        {"\x1b[", {}},
        {"\x1bO", {}},
        {"\x1b[1;5", {}},
        {"\x1b[1\x1b[B", {key::kDown}},  // another sequence breaks in
        {"\x1b[\r", {key::kEnter}},
        {"\x1bO\x7f", {key::kBackspace}},
        {"\x1b[[\x1b", {key::kEscape}},
    };
    for (const auto& r : runs) {
        KeyDecoder d(nullptr, false);
        EXPECT_EQ(keys_of(d, r.bytes), r.words) << testing::PrintToString(std::string(r.bytes));
    }
}

// On a keyboard an Escape that comes with the next key is the Alt prefix.
TEST(KeyDecoder, KeyboardAltPrefix) {
    struct Run {
        const char* bytes;
        Words words;
    };
    const Run runs[] = {
        {"\x1b"
         "a",
         {0x1E00}},
        {"\x1b"
         "A",
         {0x1E00}},
        {"\x1bx", {0x2D00}},
        {"\x1b"
         "1",
         {0x7800}},
        {"\x1b"
         "0",
         {0x8100}},
        {"\x1b=", {0x8300}},
        {"\x1b[", {0x1A00}},
        {"\x1bO", {0x1800}},
        {"\x1b\r", {0x1C00}},
        {"\x1b\x7f", {0x0E00}},
        {"\x1b\x1bOP", {key::kAltF1}},
        {"\x1b\x1b[11~", {key::kAltF1}},
        {"\x1b\x1bOS", {0x6B00}},
        {"\x1b\x1b[21~", {0x7100}},
        {"\x1b\x1b[1;5P", {key::kAltF1}},
        {"\x1b\x1b[A", {0x9800}},
        {"\x1b\x1b[1;5D", {0x9B00}},
        {"\x1b\x1b[3~", {0xA300}},
        // No Alt form: Escape, then the key.
        {"\x1b", {key::kEscape}},
        {"\x1b\x1b", {key::kEscape, key::kEscape}},
        {"\x1b\x03", {key::kEscape, key::kCtrlC}},
        {"\x1b\xe9", {key::kEscape, 0x00E9}},
        {"\x1b\x1bx", {key::kEscape, 0x2D00}},
        // An unknown sequence after the prefix is swallowed with it.
        {"\x1b\x1b[99~x", {0x2D78}},
        {"\x1b\x1b[1\r", {key::kEnter}},
        // Sequences and plain keys are untouched.
        {"\x1b[A"
         "a",
         {key::kUp, 0x1E61}},
        {"a\x1b"
         "b",
         {0x1E61, 0x3000}},
    };
    for (const auto& r : runs) {
        EXPECT_EQ(keys_of(keyboard_decoder(), r.bytes), r.words) << testing::PrintToString(std::string(r.bytes));
    }
    // A terminal's own strings come before the prefix: the Linux console's
    // Shift-Tab is ESC Tab.
    KeyDecoder d = keyboard_decoder();
    d.add_key_string("\x1b\t", key::kShiftTab);
    EXPECT_EQ(keys_of(d, "\x1b\t\x1b\x1b\t"), (Words{key::kShiftTab, key::kShiftTab}));
}

TEST(KeyDecoder, CrLfIsOneEnter) {
    struct Run {
        const char* bytes;
        std::size_t enters;
    };
    const Run runs[] = {
        {"\r\n", 1}, {"\r\r", 2}, {"\n\n", 2}, {"\n\r\n", 2}, {"\r\n\r\n", 2}, {"\r\n\n", 2}, {"\ra\n", 2},
    };
    for (const auto& r : runs) {
        KeyDecoder d(nullptr, false);
        Words w = keys_of(d, r.bytes);
        EXPECT_EQ(static_cast<std::size_t>(std::count(w.begin(), w.end(), key::kEnter)), r.enters)
            << testing::PrintToString(std::string(r.bytes));
    }
    // The LF may come in a later read.
    KeyDecoder d(nullptr, false);
    const uint8_t cr = '\r', lf = '\n';
    EXPECT_EQ(d.decode(&cr, 1, false).word, key::kEnter);
    auto r = d.decode(&lf, 1, false);
    EXPECT_EQ(r.status, Status::kNothing);
    EXPECT_EQ(r.used, 1u);
}

// Garbage that never ends must neither fill the reader's buffer nor leak
// its bytes into a line.
TEST(KeyDecoder, OverlongSequencesNeverType) {
    std::string params;
    for (int i = 0; i < 100; ++i) params += "1;";
    const struct {
        std::string bytes;
        Words words;
    } runs[] = {
        {"\x1b[" + params + "~x", {0x2D78}},
        {"\x1b[" + params + "\x1b[A", {key::kUp}},
        {"\x1bO" + params + "\r", {key::kEnter}},
        {"\x1b[" + params, {}},
    };
    for (const auto& r : runs) {
        KeyDecoder d(nullptr, false);
        EXPECT_EQ(keys_of(d, r.bytes), r.words);
    }
    // Just below the limit the decoder still waits for the rest.
    KeyDecoder d(nullptr, false);
    std::string in = "\x1b[" + params.substr(0, KeyDecoder::kMaxSequence - 3);
    EXPECT_EQ(d.decode(reinterpret_cast<const uint8_t*>(in.data()), in.size(), true).status, Status::kIncomplete);
}

// Whatever the bytes, how they are split into reads never changes the
// keys: over-long and broken sequences included, with and without the Alt
// prefix. The inputs are drawn from the bytes sequences are made of.
TEST(KeyDecoder, ReadBoundariesNeverChangeTheKeys) {
    const std::string zeros(40, '0');
    std::string params;
    for (int i = 0; i < 20; ++i) params += "1;";
    const std::string fixed[] = {
        "\x1b[" + zeros + "1Ax",  // a key's digits past the length limit
        "\x1b[" + zeros + "5$x",  // rxvt's '$' final past it
        "\x1b[" + params + "~x", "\x1b[" + params + "\x1b[Ax", "\x1b\x1b[" + zeros + "1Ax", "\x1bO" + zeros + "\r\n",
    };
    for (const std::string& in : fixed) {
        keys_of(KeyDecoder(nullptr, false), in);
        keys_of(keyboard_decoder(), in);
    }
    const char alphabet[] = "\x1b\x1b\x1b[[O01;;5$~^@ APZax\r\n\t\x7f";
    uint32_t seed = 12345;
    for (int n = 0; n < 300; ++n) {
        std::string in;
        seed = seed * 1103515245 + 12345;
        std::size_t length = 1 + (seed >> 16) % 60;
        for (std::size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245 + 12345;
            in += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        keys_of(KeyDecoder(nullptr, false), in);
        keys_of(keyboard_decoder(), in);
    }
}

KeyDecoder paste_decoder() {
    KeyDecoder d = keyboard_decoder();
    d.set_bracketed_paste(true);
    return d;
}

// The keys of `input` as pieces of any one length give them, each shown
// as its word, with a P before those that came between paste markers.
std::string marked_keys_of(const KeyDecoder& d, std::string_view input) {
    std::string whole;
    for (std::size_t step = input.size(); step >= 1; --step) {
        KeyDecoder copy = d;
        std::vector<bool> pasted;
        const Words words = type_keys(copy, input, step, &pasted);
        std::string marked;
        for (std::size_t i = 0; i < words.size(); ++i) {
            char word[8];
            std::snprintf(word, sizeof word, "%04X", words[i]);
            marked += (pasted[i] ? " P" : " ") + std::string(word);
        }
        if (step == input.size()) whole = marked;
        EXPECT_EQ(marked, whole) << "read " << step << " at a time: " << testing::PrintToString(std::string(input));
    }
    return whole;
}

// The markers around a paste are no keys, wherever the reads cut them;
// between them every key is pasted, an Escape among them is no Alt prefix,
// and a marker never takes an Escape typed before it.
TEST(KeyDecoder, PasteMarkers) {
    const struct {
        const char* bytes;
        const char* keys;
    } runs[] = {
        {"a\x1b[200~b\rc\x1b[201~d", " 1E61 P3062 P1C0D P2E63 2064"},
        {"\x1b[200~\x1b[201~x", " 2D78"},
        {"\x1b[201~x", " 2D78"},                                  // an end outside a paste
        {"\x1b[200~a\x1b[200~b\x1b[201~c", " P1E61 P3062 2E63"},  // a start inside one
        {"\x1b[200~\x1bx\x1b[A\x1b\x1bOP\x1b[201~", " P011B P2D78 P4800 P011B P3B00"},
        {"\x1b\x1b[200~x\x1b[201~", " 011B P2D78"},  // Escape typed just before
        {"\x1b[200~x\x1b\x1b[201~\x1b"
         "a",
         " P2D78 P011B 1E00"},                   // Escape pasted last, then Alt-A
        {"\x1b[200~\x1b[1\x1b[201~y", " 1579"},  // a sequence the end breaks off
        {"\x1b[200~\x1b[\x1b[201~y", " 1579"},
        {"\x1b[200~a\r\nb\x1b[201~", " P1E61 P1C0D P3062"},  // CR LF is one Enter
        {"\x1b[200~\x1b[20\r\x1b[201~", " P1C0D"},           // half a marker is none
        {"\x1b[200", ""},                                    // cut off for good
    };
    for (const auto& r : runs) {
        EXPECT_EQ(marked_keys_of(paste_decoder(), r.bytes), r.keys) << testing::PrintToString(std::string(r.bytes));
    }
    // Not asked for, as in scripts: the markers are sequences not
    // understood, and nothing is pasted.
    EXPECT_EQ(marked_keys_of(keyboard_decoder(), "\x1b[200~a\x1b[201~"), " 1E61");
    // Half a marker waits for the rest, with the Alt prefix too.
    KeyDecoder d = paste_decoder();
    for (const char* part : {"\x1b[", "\x1b[20", "\x1b[201", "\x1b\x1b[20"}) {
        EXPECT_EQ(d.decode(reinterpret_cast<const uint8_t*>(part), std::strlen(part), true).status, Status::kIncomplete)
            << testing::PrintToString(std::string(part));
    }
    // Someone else reads on: the paste is over for the decoder.
    const std::string start = "\x1b[200~";
    EXPECT_EQ(d.decode(reinterpret_cast<const uint8_t*>(start.data()), start.size(), true).used, start.size());
    EXPECT_TRUE(d.pasting());
    d.end_paste();
    EXPECT_FALSE(d.pasting());
}

// Markers among keys and broken sequences, split anywhere: the same keys,
// pasted or not, however the reads fall.
TEST(KeyDecoder, PasteMarkersAnywhere) {
    const char* const pieces[] = {"\x1b[200~", "\x1b[201~", "\x1b", "\x1b[2", "0", "~", "a", "\r", "\n", "[A"};
    uint32_t seed = 4321;
    for (int n = 0; n < 200; ++n) {
        std::string in;
        seed = seed * 1103515245 + 12345;
        for (std::size_t i = 0, length = 1 + (seed >> 16) % 12; i < length; ++i) {
            seed = seed * 1103515245 + 12345;
            in += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
        }
        marked_keys_of(paste_decoder(), in);
    }
}

TEST(KeyDecoder, KeyStringsComeFirstLongestMatch) {
    KeyDecoder d(nullptr, false);
    d.add_key_string("\x1b[P", 0x3E00);        // a terminal whose F4 is xterm's F1
    d.add_key_string("\x1b[9", key::kDelete);  // no final byte of its own
    d.add_key_string("\x1b!", key::kF1);
    d.add_key_string("\x1b!!", 0x3C00);
    d.add_key_string("\x1b\t", key::kShiftTab);
    d.add_key_string("\x7f", key::kDelete);  // single bytes are not taken
    d.add_key_string("\b", key::kDelete);
    d.add_key_string("a", key::kF1);
    EXPECT_EQ(keys_of(d, "\x1b[P"), Words{0x3E00});
    EXPECT_EQ(keys_of(d, "\x1b[9x"), (Words{key::kDelete, 0x2D78}));
    EXPECT_EQ(keys_of(d, "\x1b!!"), Words{0x3C00});
    EXPECT_EQ(keys_of(d, "\x1b!x"), (Words{key::kF1, 0x2D78}));
    EXPECT_EQ(keys_of(d, "\x1b!"), Words{key::kF1});
    EXPECT_EQ(keys_of(d, "\x1b\t"), Words{key::kShiftTab});
    EXPECT_EQ(keys_of(d, "\x7f\ba"), (Words{key::kBackspace, key::kBackspace, 0x1E61}));
    EXPECT_EQ(keys_of(d, "\x1b[1;5D"), Words{key::kCtrlLeft});
    // A string added again takes its new meaning.
    d.add_key_string("\x1b[P", 0x3F00);
    EXPECT_EQ(keys_of(d, "\x1b[P"), Words{0x3F00});
}

KeyDecoder utf8_decoder() {
    KeyDecoder d(nullptr, false);
    d.set_utf8(true);
    return d;
}

// Every character code page 437 draws, typed as UTF-8, is one key: its byte,
// with the control codes' glyphs in words of their own. The bytes that come
// back are exactly the drawn ones above 00h.
TEST(KeyDecoder, Utf8CharactersAreTheirCodePageBytes) {
    int count = 0;
    for (unsigned b = 1; b < 256; ++b) {
        const char* glyph = cp437_glyph(static_cast<uint8_t>(b));
        if (glyph == nullptr) continue;
        ++count;
        const uint16_t word = b < 0x20 ? typed_control_word(static_cast<uint8_t>(b)) : static_cast<uint16_t>(b);
        EXPECT_EQ(keys_of(utf8_decoder(), glyph), Words{word}) << std::hex << b;
        EXPECT_EQ(typed_character(word), b);
    }
    EXPECT_EQ(count, 27 + 1 + 128);  // 01h..1Fh but BEL BS LF CR, DEL, 80h..FFh
    const Case known[] = {
        {"é", 0x0082},
        {"ß", 0x00E1},
        {"Ç", 0x0080},
        {"\u00A0", 0x00FF},
        {"⌂", 0x007F},
        {"☺", typed_control_word(0x01)},
        {"♥", typed_control_word(0x03)},
        {"←", typed_control_word(0x1B)},
        {"▼", typed_control_word(0x1F)},
        {"a", 0x1E61},
        {"\x7f", key::kBackspace},
    };
    for (const Case& c : known) EXPECT_EQ(keys_of(utf8_decoder(), c.bytes), Words{c.word}) << c.bytes;
    // Off, as in scripts, each byte is a key.
    EXPECT_EQ(keys_of(KeyDecoder(nullptr, false), "é"), (Words{0x00C3, 0x00A9}));
}

// A character the code page does not draw, a cut one and bytes that are no
// UTF-8 give no key, and never take the key after them.
TEST(KeyDecoder, Utf8WithoutAByteOrBroken) {
    const struct {
        const char* bytes;
        Words words;
    } runs[] = {
        {"€x", {0x2D78}},
        {"øx", {0x2D78}},
        {"😀x", {0x2D78}},
        {"•◘◙♪x", {0x2D78}},  // the glyphs of BEL, BS, LF and CR are not drawn
        {"\xc3", {}},
        {"\xe2\x82", {}},
        {"\xf0\x9f\x98", {}},
        {"\xc3x", {0x2D78}},
        {"\xe2\x82x", {0x2D78}},
        {"\xa9x", {0x2D78}},
        {"\xc3\xc3\xa9", {0x0082}},
        {"\xf0\x9f\x98é", {0x0082}},
        {"\xc3\r\n", {key::kEnter}},
        {"\xc3\x1b[A", {key::kUp}},
        {"\xe2\x82\x03", {key::kCtrlC}},
        {"\xc0\x80x", {0x2D78}},
        {"\xc1\xbfx", {0x2D78}},
        {"\xe0\x83\xa9x", {0x2D78}},  // overlong
        {"\xed\xa0\x80x", {0x2D78}},
        {"\xf5\x80x", {0x2D78}},
        {"\xffx", {0x2D78}},
    };
    for (const auto& r : runs) {
        EXPECT_EQ(keys_of(utf8_decoder(), r.bytes), r.words) << testing::PrintToString(std::string(r.bytes));
    }
    // The rest is waited for; cut off for good, what came is dropped.
    KeyDecoder d = utf8_decoder();
    const auto* p = reinterpret_cast<const uint8_t*>("\xe2\x82\xac");
    EXPECT_EQ(d.decode(p, 2, true).status, Status::kIncomplete);
    auto r = d.decode(p, 2, false);
    EXPECT_EQ(r.status, Status::kNothing);
    EXPECT_EQ(r.used, 2u);
    // With the Alt prefix an Escape before a character is Escape, then it.
    KeyDecoder keyboard = keyboard_decoder();
    keyboard.set_utf8(true);
    EXPECT_EQ(keys_of(keyboard, "\x1bé\x1b\x1bß"), (Words{key::kEscape, 0x0082, key::kEscape, key::kEscape, 0x00E1}));
}

TEST(KeyDecoder, TypedCharacterOfAKeyWord) {
    const struct {
        uint16_t word;
        uint8_t code;
    } cases[] = {
        {0x1E61, 'a'},  {key::kCtrlC, 0x03}, {key::kEnter, 0x0D}, {0x0082, 0x82}, {0x00FF, 0xFF},
        {0xC100, 0x01}, {0xDF00, 0x1F},  // the first and last typed control words
        {0xC000, 0},    {0xE000, 0},         {key::kF1, 0},       {key::kUp, 0},  {0xA500, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(typed_character(c.word), c.code) << std::hex << c.word;
}

// A value it does not take keeps the default, and only such a value is said.
TEST(EscapeWait, FollowsEscdelay) {
    const struct {
        const char* value;
        int ms;
        bool said;
    } cases[] = {
        {nullptr, 50, false},  {"", 50, false},          {"25", 25, false},  {"0", 0, false},
        {"1000", 1000, false}, {"1001", 50, true},       {"5000", 50, true}, {"99999999999999999999", 50, true},
        {"-5", 50, true},      {"abc", 50, true},        {"10ms", 50, true}, {" 10", 50, true},
        {"007", 7, false},     {"0001000", 1000, false},
    };
    for (const auto& c : cases) {
        const char* shown = c.value ? c.value : "(unset)";
        EXPECT_EQ(escape_wait_ms(c.value), c.ms) << shown;
        const std::string notice = escape_wait_notice(c.value);
        EXPECT_EQ(!notice.empty(), c.said) << shown << ": " << notice;
        if (c.said) {
            EXPECT_EQ(notice, "ESCDELAY=" + std::string(c.value) +
                                  " is not 0 to 1000 milliseconds; the Escape wait stays 50 ms");
        }
    }
}

TEST(TerminfoKeys, ReadsTheEntryNamedByTerm) {
    EXPECT_TRUE(terminfo_key_strings(nullptr).empty());
    EXPECT_TRUE(terminfo_key_strings("").empty());
    EXPECT_TRUE(terminfo_key_strings("zv-no-such-terminal").empty());

    auto cons25 = terminfo_key_strings("cons25");
    auto linux_ = terminfo_key_strings("linux");
    if (cons25.empty() || linux_.empty()) GTEST_SKIP() << "no terminfo entries for cons25 and linux";
    // FreeBSD's console: its F1..F4 are CSI M..P, and its kdch1 is DEL.
    KeyDecoder bsd("cons25");
    EXPECT_EQ(keys_of(bsd, "\x1b[M\x1b[O\x1b[P\x1b[G"), (Words{key::kF1, 0x3D00, 0x3E00, key::kPageDown}));
    EXPECT_EQ(keys_of(bsd, "\x7f"), Words{key::kBackspace});
    // The Linux console's Shift-Tab is Escape Tab.
    KeyDecoder lin("linux");
    EXPECT_EQ(keys_of(lin, "\x1b\t"), Words{key::kShiftTab});
    KeyDecoder xterm("xterm", false);
    EXPECT_EQ(keys_of(xterm, "\x1b\t"), (Words{key::kEscape, key::kTab}));
}

}  // namespace
}  // namespace zv::platform
