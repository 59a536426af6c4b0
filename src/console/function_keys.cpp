// The function-key table and the expansion of definitions into the line
// being edited.
#include "console/function_keys.h"

#include <cstring>
#include <new>

#include "console/console.h"
#include "console/line_editor.h"
#include "settings/keyword_lookup.h"

namespace zv::console {

namespace {

struct KeySpec {
    char name[4];
    uint16_t code;
    const char* default_definition;
};

constexpr const char* default_for(int index) {
    switch (index) {
        case 0: return "\rc%0 m\r";
        case 1: return " as m\r";
        case 2: return " at m\r";
        case 9: return "qn\r";
        default: return "";
    }
}

// F, Alt, Shift and Ctrl, ten keys each, with the scan code of each key 1.
constexpr std::array<KeySpec, kFunctionKeyCount> build_specs() {
    constexpr char kLetters[4] = {'F', 'A', 'S', 'C'};
    constexpr uint16_t kFirstCodes[4] = {0x3B00, 0x6800, 0x5400, 0x5E00};
    std::array<KeySpec, kFunctionKeyCount> specs{};
    for (int g = 0; g < 4; ++g) {
        for (int i = 0; i < 10; ++i) {
            const int index = g * 10 + i;
            KeySpec& k = specs[static_cast<std::size_t>(index)];
            k.name[0] = kLetters[g];
            k.name[1] = i == 9 ? '1' : static_cast<char>('1' + i);
            k.name[2] = i == 9 ? '0' : 0;
            k.name[3] = 0;
            k.code = static_cast<uint16_t>(kFirstCodes[g] + i * 0x100);
            k.default_definition = g == 0 ? default_for(i) : "";
        }
    }
    return specs;
}

constexpr std::array<KeySpec, kFunctionKeyCount> kSpecs = build_specs();

// Words of the line for %0-%9: at most ten, each ended by a zero byte in
// `space`. A line of the limit's length and its ten terminators fit.
struct WordList {
    const char* slot[10];
    char space[kLineLimit + 11];
};

void split_words(const char* line, WordList& words) {
    for (const char*& s : words.slot) s = "";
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
int expand_template(const char* definition, char* line, char*& cursor, bool& cut) {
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
    if (total > 0 && last == kCharEnter) {
        result = kCharEnter;
        if (total <= kLineLimit) --written;
        --total;  // the submitting CR is no character of the line
    }
    cut = total > kLineLimit;
    line[written] = 0;
    cursor = line + written;
    return result;
}

int type_definition(const char* definition, char* line, char*& cursor, bool insert, bool& cut) {
    std::size_t n = std::strlen(definition);
    bool submit = definition[n - 1] == kCharEnter;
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
    cut = new_length > kLineLimit;
    if (cut) new_length = kLineLimit;

    std::size_t copied = n < kLineLimit - position ? n : kLineLimit - position;
    std::memcpy(line + position, definition, copied);
    line[new_length] = 0;
    cursor = line + position + copied;
    return submit ? kCharEnter : 1;
}

}  // namespace

FunctionKeyTable::FunctionKeyTable() {
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = FunctionKey{kSpecs[i].name, kSpecs[i].code, kSpecs[i].default_definition, {}, {}};
}

FunctionKey* FunctionKeyTable::find(uint16_t code) {
    for (FunctionKey& key : keys)
        if (key.code == code) return &key;
    return nullptr;
}

FunctionKey* FunctionKeyTable::find_by_name(const char* text) {
    char name[8] = "F";
    if (text[0] >= '0' && text[0] <= '9') {
        // A number alone names an F key.
        const std::size_t length = std::strlen(text);
        if (length >= sizeof name - 1) return nullptr;
        std::memcpy(name + 1, text, length + 1);
        text = name;
    }
    for (FunctionKey& key : keys)
        if (settings::same_keyword(key.name, text)) return &key;
    return nullptr;
}

bool FunctionKeyTable::copy(std::string& into, const char* definition) {
    if (definition == nullptr || definition[0] == 0) {
        into.clear();  // clearing needs no memory
        return true;
    }
    try {
        if (fail_copies) throw std::bad_alloc();
        into = definition;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool FunctionKeyTable::load(FunctionKey& key, const char* definition) {
    std::string stored, current;
    if (!copy(stored, definition) || !copy(current, definition)) return false;
    key.stored = std::move(stored);
    key.current = std::move(current);
    return true;
}

bool FunctionKeyTable::define(FunctionKey& key, const char* definition) {
    std::string text;
    if (!copy(text, definition)) return false;
    key.current = std::move(text);
    return true;
}

bool FunctionKeyTable::changed() const {
    for (const FunctionKey& key : keys)
        if (key.current != key.stored) return true;
    return false;
}

const char* effective_definition(const FunctionKey& key) {
    if (!key.current.empty()) return key.current.c_str();
    return key.default_definition != nullptr ? key.default_definition : "";
}

int expand_function_key(FunctionKeyTable& table, uint16_t code, char* line, char*& cursor, bool insert, bool* cut) {
    FunctionKey* key = table.find(code);
    if (key == nullptr) return 0;
    const char* definition = effective_definition(*key);
    if (definition[0] == 0) return 0;
    bool lost = false;
    const int result = definition[0] == kCharEnter ? expand_template(definition, line, cursor, lost)
                                                   : type_definition(definition, line, cursor, insert, lost);
    if (cut) *cut = lost;
    return result;
}

}  // namespace zv::console
