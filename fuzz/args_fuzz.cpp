// The argument parser and the = command against a small parser of their
// own: for every line and argument pattern the verdict must be the same, that
// is the same arguments (kind, value, text, decoded bytes) and the same end
// position, or the same error report with the same marked word; for = the
// same printed lines. The value expression evaluator is also held to the
// model on arbitrary text, commas and blanks included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interp/args.h"
#include "main/command_table.h"
#include "record_model.h"
#include "support/test_session.h"
#include "util/calculator_command.h"

namespace {

using zv::fuzz::require;

// ---- The model ------------------------------------------------------------

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Gives -1 for any other character, so callers test for 0 or more to tell a digit.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decimal(char c) { return c >= '0' && c <= '9'; }

// Digits in `base` from `at`, as far as they go; all bits set once the
// number no longer fits in 32 bits.
uint32_t number(std::string_view t, std::size_t& at, unsigned base) {
    // At most FFFFFFFFh before each step, so the product and the new digit fit easily in 64 bits
    // and the test below catches every overflow.
    uint64_t v = 0;
    bool too_big = false;
    // The loop goes on after an overflow so that the remaining digits are consumed too; digits
    // left over would make expression refuse the text instead of giving all ones.
    for (; at < t.size(); ++at) {
        int d = base == 16 ? hex_value(t[at]) : decimal(t[at]) ? t[at] - '0' : -1;
        if (d < 0) break;
        v = v * base + static_cast<unsigned>(d);
        if (v > 0xFFFFFFFFu) {
            too_big = true;
            v = 0;  // keeps the product small; the result is all ones anyway
        }
    }
    return too_big ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

// One term at `at`, or nothing when the text there is none of the forms.
std::optional<uint32_t> term(std::string_view t, std::size_t& at) {
    // Needs at < t.size(), which expression checks before each call.
    const char c = t[at];
    if (hex_value(c) >= 0) {
        // With the prefix skipped there need not be a digit after it: "0x" alone is read as 0,
        // since number then finds nothing and returns 0.
        if (c == '0' && at + 1 < t.size() && (t[at + 1] == 'x' || t[at + 1] == 'X')) at += 2;
        return number(t, at, 16);
    }
    if (c == '#' && at + 1 < t.size() && decimal(t[at + 1])) {
        ++at;
        return number(t, at, 10);
    }
    // Exactly one character follows the apostrophe, and it may be a comma, a blank or another
    // apostrophe. There is no closing one: "'A" is 41h, while "'A'" leaves a character over and is
    // refused by expression.
    if (c == '\'' && at + 1 < t.size()) {
        at += 2;
        // The cast keeps bytes from 80h up from being sign-extended where char is signed.
        return static_cast<unsigned char>(t[at - 1]);
    }
    return std::nullopt;
}

// A value expression that must take the whole text.
std::optional<uint32_t> expression(std::string_view t) {
    // Only the first term may go without a sign. Sums wrap at 32 bits: "10+#10-'A" is 16 + 10 - 65
    // = -39, that is FFFFFFD9h.
    std::size_t at = 0;
    uint32_t total = 0;
    for (bool first = true;; first = false) {
        bool minus = false;
        if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
            minus = t[at] == '-';
            ++at;
        } else if (!first) {
            break;
        }
        // So "5-" is 5, and both "+" and the empty text are 0.
        if (at == t.size()) break;  // a sign alone adds nothing
        const std::optional<uint32_t> v = term(t, at);
        if (!v) break;
        total = minus ? total - *v : total + *v;
    }
    // Every way out of the loop ends here, so a bad term, a missing sign or trailing text all show
    // as characters not consumed.
    if (at != t.size()) return std::nullopt;
    return total;
}

// One argument as the model reads it. value is the number for kValue but the count of decoded
// bytes for kString; text is the argument as typed, quotes included, and data is filled for
// strings only.
struct Arg {
    uint16_t kind = zv::interp::kAbsent;
    uint32_t value = 0;
    std::string text;
    std::string data;
};

// end counts only when ok is set, message and marker only when it is not.
struct Verdict {
    bool ok = false;
    std::size_t end = 0;  // position in the line after the arguments
    std::vector<Arg> args;
    std::string message;
    std::size_t marker = 0;
};

// Bytes that the texts and decoded data of all kept arguments of one line may take together, the
// small extra charged for each argument included.
constexpr std::size_t kPool = 500;
constexpr std::size_t kMostArgs = 40;

// The line's arguments start at 1, after the command letter.
Verdict parse(const std::string& line, const std::string& pattern) {
    // p is the place in the line, s the place in the pattern. p moves past an argument only once
    // that argument has been accepted, so a failure before that marks the argument's first
    // character.
    Verdict v;
    std::size_t p = 1;
    std::size_t pool = 0;
    // A blank ends the arguments as a whole, a comma only the one before it.
    auto at_end = [&](std::size_t i) { return i >= line.size() || blank(line[i]); };
    auto empty_place = [&](std::size_t i) { return at_end(i) || line[i] == ','; };
    auto fail = [&](const char* message) {
        v.message = message;
        v.marker = p;
        return v;
    };
    auto take_pool = [&](std::size_t n) {
        if (pool + n > kPool) return false;
        pool += n;
        return true;
    };

    // s stays on a '*', which repeats the letter before it while the line has more. With "v*" and
    // "1,2,3" the v takes 1 and the star 2 and 3. Each repeat fails or moves p, so the loop ends;
    // a '*' must not come first in a pattern.
    for (std::size_t s = 0; s < pattern.size();) {
        char letter = pattern[s];
        if (letter == '*') {
            if (at_end(p)) break;
            letter = pattern[s - 1];
        } else {
            ++s;
        }
        // A lower-case letter marks an argument that may be left out, an upper-case one an
        // argument that must be there.
        const bool optional = letter >= 'a' && letter <= 'z';
        const char upper = optional ? static_cast<char>(letter - 'a' + 'A') : letter;
        // The 41st argument is read, but not kept.
        const bool kept = v.args.size() < kMostArgs;
        Arg a;
        // An optional argument left out is still stored, as kAbsent, so later ones keep their
        // places: "1,,2" gives three entries. At the end of the line p stays put, and each letter
        // still to come adds an absent entry or fails.
        if (empty_place(p)) {
            if (!optional) {
                switch (upper) {
                    case 'V': return fail("MISSING VALUE ARGUMENT\a\n");
                    case 'D': return fail("MISSING DATA ARGUMENT\a\n");
                    case 'S': return fail("MISSING STRING ARGUMENT\a\n");
                    case 'F': return fail("MISSING FILENAME ARGUMENT\a\n");
                    default: return fail("MISSING KEYWORD ARGUMENT\a\n");
                }
            }
            if (p < line.size() && line[p] == ',') ++p;
        } else if ((upper == 'D' || upper == 'S' || upper == 'F') && line[p] == '"') {
            // Data, strings and file names read a string at a quote.
            std::size_t q = p + 1;
            while (q < line.size() && line[q] != '"') q += line[q] == '\\' && q + 1 < line.size() ? 2 : 1;
            // A string without its closing quote runs to the end of the line and is accepted. The
            // scan above steps over a backslash and its follower together, so an escaped quote
            // does not close the string.
            const bool closed = q < line.size();
            const std::size_t end = closed ? q + 1 : q;
            a.kind = zv::interp::kString;
            a.text = line.substr(p, end - p);
            for (std::size_t i = p + 1; i < q; ++i) {
                if (line[i] != '\\') {
                    a.data += line[i];
                    continue;
                }
                // Reached only when a backslash is the last character of an unclosed string; it
                // adds nothing.
                if (++i == q) break;
                const char e = line[i];
                if (e == 'n' || e == 'N') {
                    a.data += '\n';
                } else if (e == 'r' || e == 'R') {
                    a.data += '\r';
                } else if ((e == 'x' || e == 'X') && i + 1 < q && hex_value(line[i + 1]) >= 0) {
                    int b = hex_value(line[++i]);
                    if (i + 1 < q && hex_value(line[i + 1]) >= 0) b = b * 16 + hex_value(line[++i]);
                    a.data += static_cast<char>(b);
                } else {
                    a.data += e;
                }
            }
            a.value = static_cast<uint32_t>(a.data.size());
            if (kept && !take_pool(a.text.size() + a.data.size() + 3)) return fail("ARGUMENTS TOO LONG\a\n");
            p = end;
            // The comma is not required: text directly after the closing quote is left for the
            // next pattern letter, or is one argument too many.
            if (closed && p < line.size() && line[p] == ',') ++p;
        } else if (upper == 'S') {
            // S takes nothing but a quoted string, whereas an unquoted D is read as a value and an
            // unquoted F as a word.
            return fail("INVALID STRING ARGUMENT\a\n");
        } else {
            const bool value = upper == 'V' || upper == 'D';
            // In a value the character after an apostrophe is skipped unseen, so "',+1" is one
            // argument, 2Ch + 1 = 2Dh. In a word the apostrophe has no such effect.
            std::size_t q = p;
            while (!empty_place(q)) q += value && line[q] == '\'' && q + 1 < line.size() ? 2 : 1;
            a.text = line.substr(p, q - p);
            if (value) {
                const std::optional<uint32_t> x = expression(a.text);
                if (!x) return fail("INVALID VALUE ARGUMENT\a\n");
                a.kind = zv::interp::kValue;
                a.value = *x;
            } else {
                a.kind = zv::interp::kWord;
            }
            if (kept && !take_pool(a.text.size() + 2)) return fail("ARGUMENTS TOO LONG\a\n");
            p = q;
            if (p < line.size() && line[p] == ',') ++p;
        }
        // Tested only after the argument was read, so a missing or invalid 41st argument is
        // reported as that. p is already past it and its comma here, which decides the word that
        // gets marked.
        if (!kept) return fail("TOO MANY ARGUMENTS\a\n");
        v.args.push_back(a);
    }
    if (!at_end(p)) return fail("TOO MANY ARGUMENTS\a\n");
    v.ok = true;
    v.end = p;
    return v;
}

std::string on_screen(std::string_view text) {
    std::string s;
    for (char c : text) {
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

// The marker line and the message as the operator sees them.
std::string error_screen(const std::string& line, std::size_t marker, const char* message) {
    auto ends_word = [&](std::size_t i) { return i >= line.size() || blank(line[i]) || line[i] == ','; };
    // Widens the marker to the whole word around it. For an argument missing between two commas
    // the word is just ","; for a bad first argument it takes in the command letter, as no
    // separator stands between them.
    std::size_t start = marker;
    while (start > 0 && !ends_word(start - 1)) --start;
    std::size_t end = start;
    while (!ends_word(end)) ++end;
    std::string word = line.substr(start, end - start);
    if (end < line.size() && line[end] == ',') word += ',';
    return "COMMAND ERROR NEAR \"" + word + "\"\r\n" + on_screen(message);
}

std::string hex(uint32_t v) {
    std::string s;
    // Runs at least once, so that 0 gives "0" and not an empty text.
    do {
        s.insert(s.begin(), "0123456789ABCDEF"[v & 15]);
        v >>= 4;
    } while (v);
    return s;
}

std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// What = prints for the arguments.
std::string calculator_screen(const std::vector<Arg>& args) {
    // The widths come from all arguments before any line is made, so that the columns line up. For
    // "5,100" the text is 3 wide and the hex 4, since 100h exceeds FFh.
    std::size_t text_width = 0, hex_width = 2;
    for (const Arg& a : args) {
        if (a.kind == zv::interp::kAbsent) continue;
        text_width = std::max(text_width, a.text.size());
        if (a.value > 0xFF) hex_width = std::max<std::size_t>(hex_width, 4);
        if (a.value > 0xFFFF) hex_width = std::max<std::size_t>(hex_width, 6);
        if (a.value >> 24) hex_width = 8;
    }
    std::string out;
    for (const Arg& a : args) {
        if (a.kind == zv::interp::kAbsent) continue;
        const int32_t signed_value = static_cast<int32_t>(a.value);
        // Negated in 64 bits because 80000000h, the lowest 32-bit value, has no positive
        // counterpart in 32.
        const std::string decimal = signed_value < 0 ? "-" + std::to_string(-static_cast<int64_t>(signed_value))
                                                     : std::to_string(signed_value);
        out += padded(a.text, text_width) + " = " + padded(hex(a.value), hex_width) + " = #" + decimal + "\n";
    }
    return on_screen(out);
}

// ---- The check ------------------------------------------------------------

// The argument patterns of the command table, each once, and a few that put
// every letter first or required.
const std::vector<const char*>& patterns() {
    // Built once, in the order of the command table. The first input byte is an index into this
    // list, so a change to the table can give existing inputs another pattern.
    static const std::vector<const char*> all = [] {
        std::vector<const char*> p;
        for (const zv::interp::CommandDescriptor* command : zv::app::all_commands()) {
            bool seen = false;
            for (const char* q : p) seen = seen || std::strcmp(q, command->spec) == 0;
            if (!seen) p.push_back(command->spec);
        }
        for (const char* extra : {"f", "DSFK", "d*", "S", "s*", "Kf*"}) p.push_back(extra);
        return p;
    }();
    return all;
}

zv::test_support::TestSession& session() {
    // Shared by all inputs of the process, so whatever a check reads must be cleared before the
    // parse.
    static zv::test_support::TestSession s;
    return s;
}

bool same_args(const zv::interp::ArgTable& table, const std::vector<Arg>& want) {
    if (table.count != want.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const zv::interp::ParsedArg& got = table.entries[i];
        const Arg& w = want[i];
        if (got.kind != w.kind || got.value != w.value || got.text != w.text) return false;
        // Only for a string is value a length. Other kinds compare no bytes, but their data must
        // still point at a zero byte.
        const std::size_t data_length = w.kind == zv::interp::kString ? w.value : 0;
        // Compared by length because decoded data may itself hold zero bytes.
        if (std::memcmp(got.data, w.data.data(), data_length) != 0 || got.data[data_length] != 0) return false;
    }
    return true;
}

}  // namespace

// Input: one byte picks the argument pattern, the rest is the text after
// the command letter (up to a zero byte, as a line can hold none).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const char* pattern = patterns()[data[0] % patterns().size()];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    // The raw bytes go in here, before the cut at a zero byte below, so the evaluator also meets
    // zeros, commas and blanks that the argument parser would split at.
    if (!rest.empty()) {
        uint32_t value = 0;
        const bool valid = zv::interp::evaluate_value(rest.data(), rest.size(), value);
        const std::optional<uint32_t> want = expression(rest);
        require(valid == want.has_value(), "an expression is valid exactly as the rules say");
        require(!valid || value == *want, "an expression has the value the rules give");
    }

    const std::string arguments(rest.substr(0, std::min(rest.find('\0'), zv::interp::kLineBufferSize - 2)));
    zv::test_support::TestSession& s = session();
    s.term.screen.clear();
    const char* end = s.parse(arguments, pattern);
    // A reference and not a copy: end is measured against this buffer further down, and the model
    // has to read the very line that the parser read.
    const std::string& line = s.line;
    const Verdict want = parse(line, pattern);
    // This and the next test only print both sides of a disagreement; the require calls below are
    // what decide.
    if (want.ok != (end != nullptr))
        std::fprintf(stderr, "pattern \"%s\", the rules %s, the parser says: %s\n", pattern,
                     want.ok ? "accept" : ("refuse with " + want.message).c_str(), s.term.screen.c_str());
    if (!want.ok && end == nullptr && s.term.screen != error_screen(line, want.marker, want.message.c_str()))
        std::fprintf(stderr, "pattern \"%s\", the rules report: %s, the parser: %s\n", pattern,
                     error_screen(line, want.marker, want.message.c_str()).c_str(), s.term.screen.c_str());
    if (want.ok) {
        require(end != nullptr, "a line the rules accept is accepted");
        require(static_cast<std::size_t>(end - line.c_str()) == want.end, "the arguments end where the rules say");
        require(s.term.screen.empty(), "an accepted line prints nothing");
        require(same_args(s.interp.args, want.args), "the argument table holds what the rules read");
        // Compares the pattern's text, so = is run whenever the chosen pattern equals its own, and
        // only on lines that were accepted.
        if (std::strcmp(pattern, zv::util::kCalculatorCommand.spec) == 0) {
            s.term.screen.clear();
            require(s.run(zv::util::kCalculatorCommand, arguments) == 0, "= always goes on with the line");
            require(s.term.screen == calculator_screen(want.args), "= prints each value as the rules say");
        }
    } else {
        require(end == nullptr, "a line the rules refuse is refused");
        require(s.term.screen == error_screen(line, want.marker, want.message.c_str()),
                "the error report has the message and the marked word the rules give");
    }
    return 0;
}
