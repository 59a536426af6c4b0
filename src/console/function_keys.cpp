// The function-key table, the expansion of definitions into the line being
// edited, and the K command.
#include "console/function_keys.h"

#include <cstring>
#include <new>

#include "console/console.h"
#include "console/line_editor.h"
#include "interp/args.h"
#include "interp/error_report.h"

namespace zv::console {

namespace {

// The one empty text that every undefined stored or current definition
// points at; it is never freed.
const char kEmpty[] = "";

struct KeyGroup {
    char letter;
    uint16_t first_code;
};

constexpr KeyGroup kGroups[4] = {{'F', 0x3B00}, {'A', 0x6800}, {'S', 0x5400}, {'C', 0x5E00}};

// Names live here so that the table can point at them.
char names[kFunctionKeyCount][4];

const char* default_for(int index) {
    switch (index) {
        case 0: return "\rc%0 m\r";
        case 1: return " as m\r";
        case 2: return " at m\r";
        case 9: return "qn\r";
        default: return kEmpty;
    }
}

// One entry more than the keys: its null name ends the table for the
// keyword lookup.
FunctionKey table[kFunctionKeyCount + 1];
bool table_built = false;
bool copies_fail = false;

void build_table() {
    for (int g = 0; g < 4; ++g) {
        for (int i = 0; i < 10; ++i) {
            int index = g * 10 + i;
            char* name = names[index];
            name[0] = kGroups[g].letter;
            if (i == 9) {
                name[1] = '1';
                name[2] = '0';
                name[3] = 0;
            } else {
                name[1] = static_cast<char>('1' + i);
                name[2] = 0;
            }
            table[index] = FunctionKey{name, static_cast<uint16_t>(kGroups[g].first_code + i * 0x100),
                                       g == 0 ? default_for(i) : kEmpty, kEmpty, kEmpty};
        }
    }
    table[kFunctionKeyCount] = FunctionKey{nullptr, 0, kEmpty, kEmpty, kEmpty};
    table_built = true;
}

FunctionKey* keys() {
    if (!table_built) build_table();
    return table;
}

char* copy_text(const char* text) {
    if (copies_fail) return nullptr;
    std::size_t size = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[size];
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

void free_text(const char* text) {
    if (text != kEmpty && text != nullptr) delete[] const_cast<char*>(text);
}

// Words of the line for %0-%9: at most ten, each ended by a zero byte in
// `space`. A line of the limit's length and its ten terminators fit.
struct WordList {
    const char* slot[10];
    char space[kLineLimit + 11];
};

void split_words(const char* line, WordList& words) {
    for (const char*& s : words.slot) s = kEmpty;
    std::size_t used = 0;
    const char* p = line;
    const char* line_end = line + strnlen(line, kLineLimit);
    for (int n = 0; n < 10; ++n) {
        while (p < line_end && *p == ' ') ++p;
        if (p == line_end) break;
        words.slot[n] = words.space + used;
        while (p < line_end && *p != ' ') words.space[used++] = *p++;
        words.space[used++] = 0;
    }
}

// Builds the new line from the template; at most the line limit is written
// but the whole expansion is measured, since the submit test looks at its
// last character.
int expand_template(const char* definition, char* line, char*& cursor) {
    WordList words;
    split_words(line, words);

    std::size_t written = 0;
    std::size_t total = 0;
    char last = 0;
    auto emit = [&](char c) {
        if (written < kLineLimit) line[written++] = c;
        ++total;
        last = c;
    };

    for (const char* t = definition + 1; *t != 0; ++t) {
        if (*t == '%' && t[1] >= '0' && t[1] <= '9') {
            for (const char* w = words.slot[t[1] - '0']; *w != 0; ++w) emit(*w);
            ++t;
        } else if (*t == '%' && t[1] == '%') {
            emit('%');
            ++t;
        } else {
            emit(*t);
        }
    }

    int result = 1;
    if (total > 0 && last == '\r') {
        result = 13;
        if (total <= kLineLimit) --written;
    }
    line[written] = 0;
    cursor = line + written;
    return result;
}

int type_definition(const char* definition, char* line, char*& cursor, bool insert) {
    std::size_t n = std::strlen(definition);
    bool submit = definition[n - 1] == '\r';
    if (submit) --n;

    std::size_t length = strnlen(line, kLineLimit);
    std::size_t position = static_cast<std::size_t>(cursor - line);
    if (position > length) position = length;

    // Everything is placed as if the buffer were unbounded, then cut at the
    // line limit; nothing is written beyond it.
    std::size_t new_length;
    if (insert) {
        if (position + n < kLineLimit) {
            std::size_t tail = length - position;
            if (tail > kLineLimit - position - n) tail = kLineLimit - position - n;
            std::memmove(line + position + n, line + position, tail);
        }
        new_length = length + n;
    } else {
        new_length = position + n > length ? position + n : length;
    }
    if (new_length > kLineLimit) new_length = kLineLimit;

    std::size_t copied = n < kLineLimit - position ? n : kLineLimit - position;
    std::memcpy(line + position, definition, copied);
    line[new_length] = 0;
    cursor = line + position + copied;
    return submit ? 13 : 1;
}

// A key name as typed in K: a leading digit means an F key.
FunctionKey* find_by_name(const char* text) {
    if (text[0] >= '0' && text[0] <= '9') {
        char name[8] = "F";
        if (std::strlen(text) >= sizeof name - 1) return nullptr;
        std::strcpy(name + 1, text);
        return const_cast<FunctionKey*>(interp::keyword_lookup(name, keys()));
    }
    return const_cast<FunctionKey*>(interp::keyword_lookup(text, keys()));
}

// Appends one definition character in the notation K's string accepts.
std::size_t list_notation(unsigned char c, char* out) {
    switch (c) {
        case '\r': std::memcpy(out, "\\r", 2); return 2;
        case '\n': std::memcpy(out, "\\n", 2); return 2;
        case '"': std::memcpy(out, "\\\"", 2); return 2;
        case '\\': std::memcpy(out, "\\\\", 2); return 2;
        default: break;
    }
    if (c >= 0x20 && c <= 0x7E) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    static const char kHex[] = "0123456789ABCDEF";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kHex[c >> 4];
    out[3] = kHex[c & 15];
    return 4;
}

}  // namespace

FunctionKey* function_keys() { return keys(); }

FunctionKey* find_function_key(uint16_t code) {
    FunctionKey* table_start = keys();
    for (int i = 0; i < kFunctionKeyCount; ++i)
        if (table_start[i].code == code) return &table_start[i];
    return nullptr;
}

const char* effective_definition(const FunctionKey& key) {
    if (key.current != nullptr && key.current[0] != 0) return key.current;
    return key.default_definition != nullptr ? key.default_definition : kEmpty;
}

bool load_function_key(FunctionKey& key, const char* definition) {
    const char* copy = kEmpty;
    if (definition != nullptr && definition[0] != 0) {
        copy = copy_text(definition);
        if (copy == nullptr) return false;
    }
    const char* old_stored = key.stored;
    const char* old_current = key.current;
    key.stored = key.current = copy;
    free_text(old_current);
    if (old_stored != old_current) free_text(old_stored);
    return true;
}

bool function_keys_changed() {
    FunctionKey* table_start = keys();
    for (int i = 0; i < kFunctionKeyCount; ++i)
        if (std::strcmp(table_start[i].current, table_start[i].stored) != 0) return true;
    return false;
}

void reset_function_keys() {
    FunctionKey* table_start = keys();
    for (int i = 0; i < kFunctionKeyCount; ++i) {
        FunctionKey& key = table_start[i];
        if (key.current != key.stored) free_text(key.current);
        free_text(key.stored);
        key.stored = key.current = kEmpty;
    }
    copies_fail = false;
}

void fail_definition_copies(bool fail) { copies_fail = fail; }

int expand_function_key(uint16_t code, char* line, char*& cursor, bool insert) {
    FunctionKey* key = find_function_key(code);
    if (key == nullptr) return 0;
    const char* definition = effective_definition(*key);
    if (definition[0] == 0) return 0;
    if (definition[0] == '\r') return expand_template(definition, line, cursor);
    return type_definition(definition, line, cursor, insert);
}

void list_function_keys() {
    console_print("\nCurrently Defined Function Keys are:\n\n");
    FunctionKey* table_start = keys();
    for (int i = 0; i < kFunctionKeyCount; ++i) {
        const char* definition = effective_definition(table_start[i]);
        if (definition[0] == 0) continue;
        console_print("%-4s\"", table_start[i].name);
        // Definitions can be longer than the print buffer: write in pieces.
        char piece[128];
        std::size_t used = 0;
        for (const char* p = definition; *p != 0; ++p) {
            used += list_notation(static_cast<unsigned char>(*p), piece + used);
            if (used > sizeof piece - 8) {
                piece[used] = 0;
                console_print("%s", piece);
                used = 0;
            }
        }
        piece[used] = 0;
        console_print("%s\"\n", piece);
    }
    console_print("\n");
}

interp::CommandResult cmd_function_keys(units::UnitRecord*, units::OpenUnit*, units::ConfigHeader&,
                                        uint16_t, units::UnitTable&, units::OpenUnitTable&,
                                        const char*) {
    const interp::ParsedArg* name = interp::arg(0);
    const interp::ParsedArg* text = interp::arg(1);
    bool has_name = name != nullptr && name->kind != interp::kAbsent;
    bool has_text = text != nullptr && text->kind != interp::kAbsent;

    if (!has_name) {
        if (!has_text) {
            list_function_keys();
            return interp::kDone;
        }
        interp::command_error("MISSING KEYWORD ARGUMENT\a\n", nullptr);
        return interp::kFailed;
    }

    FunctionKey* key = find_by_name(name->text);
    if (key == nullptr) {
        interp::command_error("INVALID KEYWORD FOR THIS COMMAND\a\n", name->text);
        return interp::kFailed;
    }

    const char* definition = kEmpty;
    if (has_text && text->data[0] != 0) {
        definition = copy_text(text->data);
        if (definition == nullptr) {
            interp::command_error("Insufficient Memory\a\n", nullptr);
            return interp::kFailed;
        }
    }
    if (key->current != key->stored) free_text(key->current);
    key->current = definition;
    return interp::kDone;
}

}  // namespace zv::console
