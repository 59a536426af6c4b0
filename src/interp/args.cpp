#include "interp/args.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "interp/error_report.h"
#include "interp/interpreter.h"

namespace zv::interp {

namespace {

bool at_end_or_whitespace(const char* p) { return *p == 0 || is_whitespace(*p); }
bool place_is_empty(const char* p) { return at_end_or_whitespace(p) || *p == ','; }

const char* missing_message(char letter) {
    switch (letter) {
        case 'V': return "MISSING VALUE ARGUMENT\a\n";
        case 'D': return "MISSING DATA ARGUMENT\a\n";
        case 'S': return "MISSING STRING ARGUMENT\a\n";
        case 'F': return "MISSING FILENAME ARGUMENT\a\n";
        default: return "MISSING KEYWORD ARGUMENT\a\n";
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Numbers too large for 32 bits read as all bits set.
uint32_t saturating(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// Copies `length` bytes into the pool between two zero bytes (a text's
// room in the pool counts both); nullptr when they do not fit.
char* pool_store(ArgTable& t, const char* bytes, std::size_t length) {
    if (t.used + length + 2 > kPoolSize) return nullptr;
    char* at = t.pool + t.used;
    at[0] = 0;
    std::memcpy(at + 1, bytes, length);
    at[1 + length] = 0;
    t.used += length + 2;
    return at + 1;
}

// Copies `length` bytes after the text stored last, sharing its closing
// zero byte as their opening one; nullptr when they do not fit.
char* pool_append(ArgTable& t, const char* bytes, std::size_t length) {
    if (t.used + length + 1 > kPoolSize) return nullptr;
    char* at = t.pool + t.used;
    std::memcpy(at, bytes, length);
    at[length] = 0;
    t.used += length + 1;
    return at;
}

// The token of a value: up to whitespace, a comma or the end; a quote takes
// the next character with it whatever it is.
const char* value_token_end(const char* p) {
    while (!place_is_empty(p)) {
        if (*p == '\'' && p[1] != 0) ++p;
        ++p;
    }
    return p;
}

const char* word_end(const char* p) {
    while (!place_is_empty(p)) ++p;
    return p;
}

// The raw text of a string: from the opening quote to the closing one (or
// the end of the line); a backslash carries the next character with it.
const char* string_end(const char* p, bool& closed) {
    const char* q = p + 1;
    while (*q && *q != '"') {
        if (*q == '\\' && q[1] != 0) ++q;
        ++q;
    }
    closed = *q == '"';
    return closed ? q + 1 : q;
}

std::size_t decode_string(const char* raw, std::size_t raw_length, bool closed, char* out) {
    const char* p = raw + 1;
    const char* end = raw + raw_length - (closed ? 1 : 0);
    std::size_t n = 0;
    while (p < end) {
        char c = *p++;
        if (c != '\\') {
            out[n++] = c;
            continue;
        }
        if (p == end) break;  // a backslash at the very end gives nothing
        char e = *p++;
        switch (e) {
            case 'n':
            case 'N': out[n++] = '\n'; break;
            case 'r':
            case 'R': out[n++] = '\r'; break;
            case 'x':
            case 'X': {
                int d = p < end ? hex_digit(*p) : -1;
                if (d < 0) {
                    out[n++] = e;
                    break;
                }
                int v = d;
                ++p;
                if (p < end && hex_digit(*p) >= 0) v = v * 16 + hex_digit(*p++);
                out[n++] = static_cast<char>(v);
                break;
            }
            default: out[n++] = e; break;
        }
    }
    return n;
}

// The spec letter of the next argument, `s` stepped on; a '*' repeats the
// letter before it for as long as arguments remain. 0 when the spec ends.
char spec_letter(const char* spec, const char*& s, const char* p) {
    if (*s == 0) return 0;
    if (*s != '*') return *s++;
    if (s == spec || at_end_or_whitespace(p)) return 0;
    return s[-1];  // s stays on the '*' to come back to it
}

// An empty place: an optional argument (lower-case letter) is absent, the
// comma after it stepped over; a required one is missing.
const char* take_empty(char letter, char upper, const char*& p) {
    if (letter == upper) return missing_message(upper);
    if (*p == ',') ++p;
    return nullptr;
}

// A text in quotes, which may hold blanks and commas (a file name).
const char* take_quoted(ArgTable& t, const char*& p, bool kept, ParsedArg& a) {
    bool closed = false;
    const char* end = string_end(p, closed);
    std::size_t raw_length = static_cast<std::size_t>(end - p);
    // Decoded first, so the pool is asked only for what both texts
    // really take.
    std::vector<char> decoded(raw_length + 1);
    std::size_t n = decode_string(p, raw_length, closed, decoded.data());
    char* raw = nullptr;
    char* data = nullptr;
    if (kept && t.used + raw_length + n + 3 <= kPoolSize) {
        raw = pool_store(t, p, raw_length);
        data = pool_append(t, decoded.data(), n);
    }
    if (kept && !data) return "ARGUMENTS TOO LONG\a\n";
    a.kind = kString;
    a.value = static_cast<uint32_t>(n);
    if (kept) {
        a.text = raw;
        a.data = data;
    }
    p = end;
    if (closed && *p == ',') ++p;
    return nullptr;
}

// A value token or a word: kept as typed, one comma after it stepped over.
const char* take_token(ArgTable& t, const char*& p, bool kept, bool value, ParsedArg& a) {
    const char* end = value ? value_token_end(p) : word_end(p);
    std::size_t length = static_cast<std::size_t>(end - p);
    char* text = nullptr;
    if (value && !evaluate_value(p, length, a.value)) return "INVALID VALUE ARGUMENT\a\n";
    if (kept && !(text = pool_store(t, p, length))) return "ARGUMENTS TOO LONG\a\n";
    a.kind = value ? kValue : kWord;
    if (kept) a.text = text;
    p = end;
    if (*p == ',') ++p;
    return nullptr;
}

// The argument at `p` for spec letter `letter` into `a`, `p` stepped past
// it; the message when it cannot be read (`p` then stays at it).
const char* take_argument(ArgTable& t, const char*& p, char letter, bool kept, ParsedArg& a) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (place_is_empty(p)) return take_empty(letter, upper, p);
    if ((upper == 'D' || upper == 'S' || upper == 'F') && *p == '"') return take_quoted(t, p, kept, a);
    if (upper == 'S') return "INVALID STRING ARGUMENT\a\n";
    return take_token(t, p, kept, upper == 'V' || upper == 'D', a);
}

}  // namespace

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const ParsedArg* arg(const ArgTable& table, int n) { return n >= 0 && n < table.count ? &table.entries[n] : nullptr; }

bool evaluate_value(const char* text, std::size_t length, uint32_t& value) {
    const char* p = text;
    const char* end = text + length;
    uint32_t total = 0;
    bool first = true;
    while (p < end) {
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
            if (p == end) break;  // a sign with nothing after it adds nothing
        } else if (!first) {
            break;
        }
        first = false;
        uint32_t term;
        if (hex_digit(*p) >= 0) {
            if (*p == '0' && p + 1 < end && (p[1] == 'x' || p[1] == 'X')) p += 2;
            uint64_t v = 0;
            while (p < end && hex_digit(*p) >= 0) {
                v = v * 16 + static_cast<uint64_t>(hex_digit(*p++));
                if (v > 0xFFFFFFFFull) v = 0x100000000ull;
            }
            term = saturating(v);
        } else if (*p == '#' && p + 1 < end && *(p + 1) >= '0' && *(p + 1) <= '9') {
            ++p;
            uint64_t v = 0;
            while (p < end && *p >= '0' && *p <= '9') {
                v = v * 10 + static_cast<uint64_t>(*p++ - '0');
                if (v > 0xFFFFFFFFull) v = 0x100000000ull;
            }
            term = saturating(v);
        } else if (*p == '\'' && p + 1 < end) {
            term = static_cast<unsigned char>(p[1]);
            p += 2;
        } else {
            break;
        }
        total = negative ? total - term : total + term;
    }
    value = total;
    return p == end;
}

const char* parse_arguments(Interpreter& in, const char* line, const char* position, const char* spec) {
    ArgTable& t = in.args;
    t.count = 0;
    t.used = 0;
    const char* p = position;
    const char* error = nullptr;
    int filled = 0;
    const char* s = spec;
    for (char letter; !error && (letter = spec_letter(spec, s, p)) != 0;) {
        // A 41st argument is read only to be refused: it takes no room.
        const bool kept = filled < kMaxArgs;
        ParsedArg a;
        error = take_argument(t, p, letter, kept, a);
        if (!error && !kept) error = "TOO MANY ARGUMENTS\a\n";
        if (!error) t.entries[filled++] = a;
    }
    t.count = static_cast<uint8_t>(filled);
    if (error) {
        command_error(in, Marker{line, p}, "%s", error);
        return nullptr;
    }
    if (!at_end_or_whitespace(p)) {
        command_error(in, Marker{line, p}, "TOO MANY ARGUMENTS\a\n");
        return nullptr;
    }
    return p;
}

}  // namespace zv::interp
