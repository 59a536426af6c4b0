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
    {"kcuu1", key::kUp},       {"kcud1", key::kDown},      {"kcub1", key::kLeft},
    {"kcuf1", key::kRight},    {"khome", key::kHome},      {"kend", key::kEnd},
    {"kich1", key::kInsert},   {"kdch1", key::kDelete},    {"kcbt", key::kShiftTab},
    {"kpp", key::kPageUp},     {"knp", key::kPageDown},    {"kf1", key::kF1},
    {"kf2", key::kF1 + 0x100}, {"kf3", key::kF1 + 0x200},  {"kf4", key::kF1 + 0x300},
    {"kf5", key::kF1 + 0x400}, {"kf6", key::kF1 + 0x500},  {"kf7", key::kF1 + 0x600},
    {"kf8", key::kF1 + 0x700}, {"kf9", key::kF1 + 0x800},  {"kf10", key::kF1 + 0x900},
    {"kLFT5", key::kCtrlLeft}, {"kRIT5", key::kCtrlRight}, {"kHOM5", key::kCtrlHome},
    {"kEND5", key::kCtrlEnd},
};

}  // namespace

std::vector<std::pair<std::string, uint16_t>> terminfo_key_strings(const char* term) {
    std::vector<std::pair<std::string, uint16_t>> strings;
    if (term == nullptr || *term == '\0') return strings;
    // setupterm makes its entry the current one, and would hand back an
    // entry already current for the same name instead of a new one; so the
    // current one is put aside, ours is freed once the strings are copied,
    // and the one put aside is current again.
    TERMINAL* before = set_curterm(nullptr);
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != 0) {
        set_curterm(before);
        return strings;
    }
    for (const Capability& cap : kCapabilities) {
        const char* s = tigetstr(const_cast<char*>(cap.name));
        if (s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0')
            strings.emplace_back(s, cap.word);
    }
    TERMINAL* ours = set_curterm(before);
    if (ours != nullptr && ours != before) del_curterm(ours);
    return strings;
}

#else

std::vector<std::pair<std::string, uint16_t>> terminfo_key_strings(const char*) { return {}; }

#endif

}  // namespace zv::platform
