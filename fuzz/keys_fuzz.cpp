// The key decoder on arbitrary terminal input. The bytes alone decide the
// keys: read all at once, in pieces cut where the input says, or one byte
// at a time, they give the same keys. The decoder is fed the way the
// terminal reader feeds it when the rest of a sequence arrives in time, so
// no clock is involved. Besides: a decode never takes more bytes than it
// was given, never stalls, never asks for more once it holds a whole
// sequence's worth, and text without an Escape is one key per byte (the
// LF of a CR LF pair aside). On a UTF-8 terminal each ASCII byte of such
// text is still its key, whatever broken characters stand around it, and
// the other keys are typed characters. With bracketed paste, which keys
// came between the markers does not depend on the pieces either.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "record_model.h"

namespace {

using zv::fuzz::require;
using zv::platform::KeyDecoder;
using Status = KeyDecoder::Status;

struct Decoded {
    std::vector<uint16_t> keys;
    std::vector<bool> pasted;  // each key's: between paste markers
    bool lf_pending = false;   // the decoder's view of a CR at the end
};

// Decodes `input` arriving in pieces that end at `cuts` (ascending, inside
// the input), the last piece ending the input.
Decoded feed(KeyDecoder d, const std::string& input, const std::vector<std::size_t>& cuts) {
    Decoded out;
    std::string buf;
    std::size_t arrived = 0;
    std::size_t next_cut = 0;
    auto arrive = [&] {
        std::size_t end = next_cut < cuts.size() ? cuts[next_cut++] : input.size();
        buf.append(input, arrived, end - arrived);
        arrived = end;
    };
    while (arrived < input.size() || !buf.empty()) {
        if (buf.empty()) arrive();
        const bool more = arrived < input.size();
        const KeyDecoder::Result r = d.decode(reinterpret_cast<const uint8_t*>(buf.data()), buf.size(), more);
        if (r.status == Status::kIncomplete) {
            require(more, "the decoder asks for more only while more may follow");
            require(buf.size() < KeyDecoder::kMaxSequence, "a whole sequence's worth of bytes is always decided");
            arrive();
            continue;
        }
        require(r.used > 0 && r.used <= buf.size(), "a decode takes some of the bytes it was given, no more");
        buf.erase(0, r.used);
        if (r.status == Status::kKey) {
            out.keys.push_back(r.word);
            out.pasted.push_back(d.pasting());
        }
    }
    out.lf_pending = d.lf_belongs_to_last_key();
    return out;
}

bool same(const Decoded& a, const Decoded& b) {
    return a.keys == b.keys && a.pasted == b.pasted && a.lf_pending == b.lf_pending;
}

const char* const kTerms[] = {nullptr, "xterm", "linux", "rxvt-unicode"};

// Strings a terminfo entry gives, some the same as a built-in reading,
// some not, one a prefix of another.
void add_terminfo_like(KeyDecoder& d) {
    d.add_key_string("\x1bOA", 0x4800);
    d.add_key_string("\x1bOP", 0x3B00);
    d.add_key_string("\x1b[15~", 0x3F00);
    d.add_key_string("\x1b[3~", 0x5300);
    d.add_key_string("\x1b[1;2P", 0x5400);
    d.add_key_string("\x1b[2", 0x5200);
    d.add_key_string("\x1b[25", 0x5600);
}

}  // namespace

// Input: a flags byte (bits 0-1 the terminal, bit 2 the Alt prefix, bit 3
// terminfo-like strings, bits 4-5 how many strings of its own follow, bit 6
// UTF-8, bit 7 bracketed paste), a
// byte giving the number of cuts (mod 32); each own string as a length
// byte (mod 8, after an Escape), its bytes and a key word; one gap byte per
// cut; then the terminal's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const std::size_t cut_count = data[1] % 32;
    std::size_t at = 2;

    KeyDecoder decoder(kTerms[flags & 3], false);
    decoder.set_alt_prefix(flags & 4);
    const bool utf8 = flags & 0x40;
    decoder.set_utf8(utf8);
    decoder.set_bracketed_paste(flags & 0x80);
    if (flags & 8) add_terminfo_like(decoder);
    for (int n = (flags >> 4) & 3; n > 0; --n) {
        if (at >= size) return 0;
        const std::size_t length = data[at++] % 8;
        if (size - at < length + 2) return 0;
        std::string s = "\x1b" + std::string(reinterpret_cast<const char*>(data + at), length);
        at += length;
        decoder.add_key_string(s, static_cast<uint16_t>(data[at] | data[at + 1] << 8));
        at += 2;
    }
    if (size - at < cut_count) return 0;
    const uint8_t* gaps = data + at;
    at += cut_count;
    const std::string input(reinterpret_cast<const char*>(data + at), size - at);
    if (input.empty()) return 0;

    std::vector<std::size_t> cuts;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < cut_count; ++i) {
        cut += gaps[i];
        if (cut >= input.size()) break;
        if (cut == 0) continue;
        if (cuts.empty() || cuts.back() != cut) cuts.push_back(cut);
    }
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < input.size(); ++i) every.push_back(i);

    const Decoded whole = feed(decoder, input, {});
    require(same(whole, feed(decoder, input, cuts)), "input cut where it may be gives the same keys");
    require(same(whole, feed(decoder, input, every)), "input a byte at a time gives the same keys");

    if (input.find('\x1b') == std::string::npos) {
        std::vector<uint8_t> codes;
        for (std::size_t i = 0; i < input.size(); ++i) {
            const uint8_t c = static_cast<uint8_t>(input[i]);
            if (c == '\n' && i > 0 && input[i - 1] == '\r') continue;
            if (utf8 && c >= 0x80) continue;
            codes.push_back(c == '\n' ? '\r' : c == 0x7F ? 8 : c);
        }
        std::vector<uint16_t> keys;
        for (uint16_t word : whole.keys) {
            // A byte of ASCII always has a scan code; a typed character none
            // or one above any PC key's.
            const unsigned scan = word >> 8;
            if (!utf8 || (scan != 0 && scan <= 0xC0)) keys.push_back(word);
            else require(zv::platform::typed_character(word) != 0, "a typed character has a code");
        }
        require(keys.size() == codes.size(), "text without an Escape is a key a byte");
        for (std::size_t i = 0; i < codes.size(); ++i)
            require((keys[i] & 0xFF) == codes[i], "a byte's key has the byte's code");
    }
    return 0;
}
