// Turns the bytes a terminal sends into the 16-bit PC key words the program
// dispatches on: scan code in the high byte, ASCII code in the low byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zv::platform {

// Key words the program acts on.
namespace key {
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEscape = 0x011B;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kInsert = 0x5200;
constexpr uint16_t kDelete = 0x5300;
constexpr uint16_t kPageUp = 0x4900;
constexpr uint16_t kPageDown = 0x5100;
constexpr uint16_t kCtrlLeft = 0x7300;
constexpr uint16_t kCtrlRight = 0x7400;
constexpr uint16_t kCtrlEnd = 0x7500;
constexpr uint16_t kCtrlHome = 0x7700;
constexpr uint16_t kF1 = 0x3B00;       // F1..F10:       3B00h..4400h
constexpr uint16_t kShiftF1 = 0x5400;  // Shift-F1..F10: 5400h..5D00h
constexpr uint16_t kCtrlF1 = 0x5E00;   // Ctrl-F1..F10:  5E00h..6700h
constexpr uint16_t kAltF1 = 0x6800;    // Alt-F1..F10:   6800h..7100h
constexpr uint16_t kCtrlC = 0x2E03;
constexpr uint16_t kCtrlS = 0x1F13;
// No key: the program has been stopped and continued (Ctrl-Z or kill -TSTP,
// then fg) while a reader waited with Terminal::wait_key_or_resume(). No
// PC key has this scan code, so the decoder never gives it.
constexpr uint16_t kResumed = 0xFF00;
}  // namespace key

// A character typed on a terminal that takes UTF-8 comes as the code page
// 437 character a PC keyboard gave for it: é as 0082h, no scan code and the
// code, as a byte 80h..FFh always has (every key reader but the Edit field
// ignores those). A character drawn for a control code (☺ 01h, ♥ 03h)
// cannot come as that code, or ♥ would be Ctrl-C and ○ Tab to every reader:
// it gets a key word no PC key has, scan code C0h plus the code and no
// ASCII code, and only a reader that takes any key as a character reads the
// code out of it.
constexpr uint16_t typed_control_word(uint8_t code) { return static_cast<uint16_t>((0xC0 + (code & 0x1F)) << 8); }
// What a key is where any key is a character: its ASCII code, or the code
// of a typed control character; 0 for keys without one (F1, Up).
uint8_t typed_character(uint16_t word);

class KeyDecoder {
public:
    enum class Status {
        kKey,         // a key: `word` holds it, `used` bytes were taken
        kNothing,     // `used` bytes were taken and give no key (a sequence
                      // not understood, the LF of a CR LF pair)
        kIncomplete,  // the bytes so far may start a longer sequence: call
                      // again with more bytes, or with more_may_follow false
    };
    struct Result {
        Status status;
        uint16_t word;
        std::size_t used;
    };

    // Once this many bytes are in hand the decoder never answers
    // `kIncomplete`, so a caller's buffer of this size is always enough.
    static constexpr std::size_t kMaxSequence = 32;

    // Decodes what xterm-compatible terminals and the Linux console send;
    // `term` (the TERM value, may be null) picks the readings where they
    // differ and, with read_terminfo, names the terminfo entry whose key
    // strings are added.
    explicit KeyDecoder(const char* term = nullptr, bool read_terminfo = true);

    // Decodes the key at the front of `bytes` (count > 0). With
    // more_may_follow false the bytes are all there will be for now, so a
    // lone Escape is an Escape and a cut-off sequence is dropped.
    Result decode(const uint8_t* bytes, std::size_t count, bool more_may_follow);

    // A terminal's own key string and the key word it stands for; matched
    // before the built-in readings, longest first. Only escape sequences of
    // 2 to kMaxSequence bytes are taken: single bytes keep their meaning.
    void add_key_string(const std::string& bytes, uint16_t word);

    // On a keyboard an Escape that comes together with the next key is the
    // Alt prefix terminals send (ESC a is Alt-A, ESC ESC O P is Alt-F1).
    // Off for scripts, which have no timing: there ESC a is Escape, then a.
    void set_alt_prefix(bool on) { alt_prefix_ = on; }

    // The terminal sends the characters typed as UTF-8: a character's bytes
    // are one key, its code page 437 byte (see typed_control_word); a
    // character without one, and bytes that are no UTF-8, give no key. Off,
    // every byte is a key of its own, as in scripts.
    void set_utf8(bool on) { utf8_ = on; }

    // The terminal marks pasted text, ESC [ 200 ~ before it and ESC [ 201 ~
    // after it (bracketed paste). The markers are no keys; the keys between
    // them are read as a script's are, without the Alt prefix, and pasting()
    // tells them from typed ones. A start marker inside a paste and an end
    // marker outside one give nothing. Off, the markers are sequences not
    // understood, as in scripts.
    void set_bracketed_paste(bool on) {
        bracketed_paste_ = on;
        pasting_ = pasting_ && on;
    }
    // Between the markers: the key just decoded was pasted.
    bool pasting() const { return pasting_; }
    // Someone else reads on: the rest of a paste is not ours.
    void end_paste() { pasting_ = false; }

    // The last key ended in a CR, so an LF that comes next is part of it.
    bool lf_belongs_to_last_key() const { return after_cr_; }
    // The next byte starts afresh, whatever came before (someone else has
    // read on from here).
    void start_afresh() {
        after_cr_ = false;
        skipping_ = false;
        pasting_ = false;
    }

private:
    Result decode_escape(const uint8_t* bytes, std::size_t count, bool more_may_follow, std::size_t limit);
    // A CSI (csi) or SS3 sequence, from its introducer to its final byte.
    Result decode_sequence(const uint8_t* bytes, std::size_t count, bool more_may_follow, std::size_t limit, bool csi);
    Result decode_alt(const uint8_t* bytes, std::size_t count, bool more_may_follow);
    Result skip_rest(const uint8_t* bytes, std::size_t count);
    Result decode_utf8(const uint8_t* bytes, std::size_t count, bool more_may_follow);
    // A paste marker at the front of `bytes`: taken (used 6), or
    // incomplete while the bytes may still grow into one; used 0 when they
    // are none.
    Result take_paste_marker(const uint8_t* bytes, std::size_t count, bool more_may_follow);

    std::vector<std::pair<std::string, uint16_t>> strings_;
    bool vt220_function_keys_ = false;  // Linux console, rxvt: CSI 23~.. are Shift-F1..
    bool after_cr_ = false;             // an LF right after a CR belongs to it
    bool skipping_ = false;             // inside an overlong sequence given up on
    bool alt_prefix_ = false;
    bool utf8_ = false;
    bool bracketed_paste_ = false;
    bool pasting_ = false;  // between a paste's markers
};

// The Escape wait in milliseconds: how long the rest of a sequence may take
// after its Escape. `escdelay` is the ESCDELAY variable (may be null); a
// value that is not 0 to 1000 keeps the default.
constexpr int kDefaultEscapeWait = 50;
constexpr int kMaxEscapeWait = 1000;
int escape_wait_ms(const char* escdelay);
// The line start-up shows when ESCDELAY is set to a value it does not
// take; empty when there is nothing to tell.
std::string escape_wait_notice(const char* escdelay);

}  // namespace zv::platform
