// The help viewer on arbitrary help files. Several topics are looked up in
// one run, so the topic table is filled, used and searched past; each must
// show exactly what a plain reader of the file format shows (the lines of
// the topic, the MORE prompt at each page break and what the paging keys
// do there), and a topic the file does not hold must give the not-found
// report and nothing else.
//
// Input: byte 0 the number of lookups (low 3 bits, plus one), then two
// bytes a lookup (see name_for), then the number of paging keys (low 6
// bits) and the keys (see key_for); the rest is the help file.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "interp/args.h"
#include "platform/keys.h"
#include "record_model.h"
#include "support/test_session.h"
#include "util/help_command.h"

namespace {

using namespace zv;
using fuzz::require;

constexpr std::size_t kPieceLimit = 80;
constexpr std::size_t kNameLimit = 4;

struct Piece {
    std::string text;  // the line end included, when it has one
    bool line_end;
    bool control() const { return text[0] == '#'; }
    std::string name() const { return text.substr(1, text.size() - 1 - (line_end ? 1 : 0)); }
    bool page_break() const { return control() && name().empty(); }
    // A name with a zero byte in it can never be asked for.
    bool topic() const {
        const std::string n = name();
        return control() && !n.empty() && n.size() <= kNameLimit && n.find('\0') == std::string::npos;
    }
};

// The file as DOS text mode reads it (CR LF as LF, Ctrl-Z ends it), in
// pieces of at most 80 characters, each ending at its line end.
std::vector<Piece> pieces_of(const uint8_t* p, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n && p[i] != 0x1A; ++i) {
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') continue;
        text += static_cast<char>(p[i]);
    }
    std::vector<Piece> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && end - at < kPieceLimit && text[end] != '\n') ++end;
        const bool line_end = end < text.size() && text[end] == '\n' && end - at < kPieceLimit;
        if (line_end) ++end;
        pieces.push_back({text.substr(at, end - at), line_end});
        at = end;
    }
    return pieces;
}

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string crlf(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// What H shows for a topic found at pieces[header], taking paging keys
// from `keys`.
std::string expected_topic(const std::vector<Piece>& pieces, std::size_t header, std::vector<uint16_t>& keys) {
    std::string out;
    bool line_open = false;
    for (std::size_t i = header + 1; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (!piece.control()) {
            // Zero bytes cannot be shown; the rest of the line is.
            std::string shown = piece.text;
            std::erase(shown, '\0');
            out += crlf(shown);
            line_open = !piece.line_end;
            continue;
        }
        if (!piece.page_break()) return out;
        for (;;) {
            out += "-- MORE -- (Press SPACE or ESC)";
            uint16_t key = platform::key::kCtrlC;  // what input gives once it has ended
            if (!keys.empty()) {
                key = keys.front();
                keys.erase(keys.begin());
            }
            out += "\r" + std::string(79, ' ') + "\r";
            const int code = key & 0xFF;
            if (code == 0x1B) return out;
            if (code == 3) return out + "[CANCELLED]\r\n";
            if (code == ' ') break;
        }
    }
    if (line_open) out += "\r\n";
    return out;
}

// The not-found report: the marker line holds the name up to where a word
// ends.
std::string expected_not_found(const std::string& name) {
    std::string word;
    std::size_t i = 0;
    for (; i < name.size() && name[i] != ',' && !interp::is_whitespace(name[i]); ++i) word += name[i];
    if (i < name.size() && name[i] == ',') word += ',';
    return "COMMAND ERROR NEAR \"" + word + "\"\r\nSORRY, NO HELP IS AVAILABLE ON THAT SUBJECT\a\r\n";
}

uint16_t key_for(uint8_t b) {
    switch (b % 8) {
        case 0:
        case 1:
        case 2:
        case 3: return 0x3920;  // space
        case 4: return platform::key::kEscape;
        case 5: return platform::key::kCtrlC;
        default: return test_support::FakeTerminal::word_for(static_cast<unsigned char>(b >> 3));
    }
}

const std::string& directory() {
    static const std::string dir = [] {
        char name[] = "/tmp/zv-help-fuzz-XXXXXX";
        require(mkdtemp(name) != nullptr, "a directory for the help file");
        static std::string made = name;
        std::atexit([] {
            unlink((made + "/ZARVO.HLP").c_str());
            rmdir(made.c_str());
        });
        return made;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::size_t lookups = size > 0 ? (data[0] & 7) + 1u : 0;
    if (size < 2 + 2 * lookups) return 0;
    const uint8_t* lookup = data + 1;
    std::size_t at = 1 + 2 * lookups;
    const std::size_t key_count = std::min<std::size_t>(data[at] & 63, size - at - 1);
    std::vector<uint16_t> keys;
    for (std::size_t i = 0; i < key_count; ++i) keys.push_back(key_for(data[at + 1 + i]));
    at += 1 + key_count;
    const uint8_t* file = data + at;
    const std::size_t file_size = size - at;

    const std::string path = directory() + "/ZARVO.HLP";
    FILE* f = std::fopen(path.c_str(), "wb");
    require(f != nullptr && std::fwrite(file, 1, file_size, f) == file_size && std::fclose(f) == 0,
            "the help file is written");

    const std::vector<Piece> pieces = pieces_of(file, file_size);
    std::vector<std::size_t> headers;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].topic()) headers.push_back(i);

    test_support::TestSession s;
    util::remember_program_path(s.states.get<util::UtilityState>().help, (directory() + "/zv").c_str());
    for (uint16_t k : keys) s.term.press(k);
    std::vector<uint16_t> model_keys = keys;

    for (std::size_t n = 0; n < lookups; ++n) {
        // Selector bit 7 clear: a topic name of the file, its letters
        // flipped in case by bit 6; set: H alone (topic "elp") or a name
        // made of the second byte.
        const uint8_t selector = lookup[2 * n], aux = lookup[2 * n + 1];
        bool given = true;
        std::string name;
        if (!(selector & 0x80) && !headers.empty()) {
            name = pieces[headers[selector % headers.size()]].name();
            if (selector & 0x40)
                for (char& c : name)
                    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') c ^= 0x20;
        } else if ((selector & 0x0F) == 0) {
            given = false;
            name = "elp";
        } else {
            name = std::string(1, static_cast<char>(aux ? aux : 'x'));
            if (selector & 0x10) name += "LP";
        }

        interp::ArgTable& args = s.interp.args;
        args.count = 1;
        args.entries[0] = interp::ParsedArg{};
        if (given) {
            args.entries[0].kind = interp::kWord;
            args.entries[0].text = name.c_str();
        }
        interp::CommandContext ctx = s.context();
        s.term.screen.clear();
        const interp::CommandResult result = util::kHelpCommand.handler(ctx);

        std::size_t found = pieces.size();
        for (std::size_t h : headers)
            if (same_name(pieces[h].name(), name)) {
                found = h;
                break;
            }
        if (found < pieces.size()) {
            require(result == interp::CommandResult::kDone, "a topic the file holds is found");
            require(s.term.screen == expected_topic(pieces, found, model_keys), "a topic shows exactly its lines");
        } else {
            require(result == interp::CommandResult::kFailed, "a topic the file lacks is not found");
            require(s.term.screen == expected_not_found(given ? name : ""), "a topic not found gives the report alone");
        }
        require(s.term.keys.size() == model_keys.size(), "the pager takes exactly the keys it acts on");
    }
    return 0;
}
