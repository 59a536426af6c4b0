#include "platform/terminfo_keys.h"

#include "platform/keys.h"

#if ZV_HAVE_TINFO
#include <term.h>
#include <unistd.h>
#endif

namespace zv::platform {

#if ZV_HAVE_TINFO

namespace {

struct Capability {
    const char* name;
    uint16_t word;
};

// kbs is left out on purpose: BS and DEL are both Backspace anyway.
// kLFT5..kEND5 are ncurses extended names; entries without them give null.
constexpr Capability kCapabilities[] = {
    {"kcuu1", key::kUp},        {"kcud1", key::kDown},     {"kcub1", key::kLeft},      {"kcuf1", key::kRight},
    {"khome", key::kHome},      {"kend", key::kEnd},       {"kich1", key::kInsert},    {"kdch1", key::kDelete},
    {"kcbt", key::kShiftTab},   {"kpp", key::kPageUp},     {"knp", key::kPageDown},    {"kf1", key::kF1},
    {"kf2", key::kF1 + 0x100},  {"kf3", key::kF1 + 0x200}, {"kf4", key::kF1 + 0x300},  {"kf5", key::kF1 + 0x400},
    {"kf6", key::kF1 + 0x500},  {"kf7", key::kF1 + 0x600}, {"kf8", key::kF1 + 0x700},  {"kf9", key::kF1 + 0x800},
    {"kf10", key::kF1 + 0x900}, {"kLFT5", key::kCtrlLeft}, {"kRIT5", key::kCtrlRight}, {"kHOM5", key::kCtrlHome},
    {"kEND5", key::kCtrlEnd},
};

// setupterm makes its entry the current one, and would hand back an entry
// already current for the same name instead of a new one; so the current
// one is put aside, ours is freed once `read` has copied what it needs, and
// the one put aside is current again. False when there is no entry.
template <typename Read>
bool with_entry(const char* term, Read read) {
    if (term == nullptr || *term == '\0') return false;
    TERMINAL* before = set_curterm(nullptr);
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != 0) {
        set_curterm(before);
        return false;
    }
    read();
    TERMINAL* ours = set_curterm(before);
    if (ours != nullptr && ours != before) del_curterm(ours);
    return true;
}

const char* string_capability(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    // (char*)-1 is terminfo's answer for a name that is no string capability.
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return nullptr;  // NOLINT(performance-no-int-to-ptr)
    return s;
}

// A string to send as it is: padding ("$<5>", "$<2*/>") is for terminals
// that need time, which no terminal this runs on does.
std::string without_padding(const char* s) {
    std::string out;
    if (s == nullptr) return out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            while ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/') ++q;
            if (*q == '>') {
                p = q;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, uint16_t>> terminfo_key_strings(const char* term) {
    std::vector<std::pair<std::string, uint16_t>> strings;
    with_entry(term, [&] {
        for (const Capability& cap : kCapabilities) {
            const char* s = string_capability(cap.name);
            if (s != nullptr && *s != '\0') strings.emplace_back(s, cap.word);
        }
    });
    return strings;
}

std::optional<TerminfoControls> terminfo_controls(const char* term) {
    TerminfoControls c;
    bool found = with_entry(term, [&] {
        c.civis = without_padding(string_capability("civis"));
        c.cnorm = without_padding(string_capability("cnorm"));
        c.cvvis = without_padding(string_capability("cvvis"));
        c.se = without_padding(string_capability("Se"));
        c.blink = without_padding(string_capability("blink"));
        c.sgr0 = without_padding(string_capability("sgr0"));
        c.el = without_padding(string_capability("el"));
        c.rmkx = without_padding(string_capability("rmkx"));
        c.be = without_padding(string_capability("BE"));
        c.bd = without_padding(string_capability("BD"));
        c.clear = without_padding(string_capability("clear"));
        if (const char* ss = string_capability("Ss")) {
            c.ss_block = without_padding(tiparm(ss, 1));
            c.ss_underline = without_padding(tiparm(ss, 3));
        }
    });
    if (!found) return std::nullopt;
    return c;
}

#else

std::vector<std::pair<std::string, uint16_t>> terminfo_key_strings(const char*) { return {}; }

std::optional<TerminfoControls> terminfo_controls(const char*) { return std::nullopt; }

#endif

}  // namespace zv::platform
