/*
 * Splits the command line between the program's own options and the command text, and puts
 * together the help text. read_options goes through argv once from the front: an option settles
 * the action and ends the reading at once, while the first word that is neither an option nor /n
 * starts the command text, copied unchanged. kOptions serves the matching alone; kUsageHead spells
 * the options out by hand, so a new option has to be entered in both.
 */
#include "main/options.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "main/command_table.h"

namespace zv::app {

namespace {

struct OptionEntry {
    const char* short_name;
    const char* long_name;
    OptionAction action;
};

constexpr OptionEntry kOptions[] = {
    {"-h", "--help", OptionAction::kHelp},
    {"-V", "--version", OptionAction::kVersion},
};

// A dash before a letter or a dash; "-", "-5" and the like are command text.
bool looks_like_option(const char* word) {
    // A lone "-" is no option: word[1] is then the terminating zero. The cast keeps a negative
    // char out of isalpha.
    return word[0] == '-' && (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])));
}

const char kUsageHead[] =
    "Usage: zv [option] [/n] [command ...]\n"
    "Controls EPROM emulator units on a parallel port, or simulated ones.\n"
    "\n"
    "  /n             start without reading ZARVO.CFG\n"
    "  command ...    a command line run first (after the ZARVO text)\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and the port access, and exit\n"
    "  --             end of the options: all that follows is commands\n"
    "\n"
    "Commands (h at the prompt tells more, hT about T and so on):\n";

const char kUsageTail[] =
    "\n"
    "Environment:\n"
    "  ZVIO      sim (simulated units) or parport (real units through ppdev)\n"
    "  ZVSIM     faults and speed of the simulated units, e.g. access@1us\n"
    "  ZVTRACE   a file every port register access is appended to\n"
    "  ZVD       read and latch delay of every unit opened, e.g. 10,20\n"
    "  ZARVO     a command line run before the one given here\n"
    "  ZVSTATUS  set and not 0: exit status 1 when a command failed\n"
    "  ZVLOCKS   the lock-state file of the feature monitor\n"
    "  ESCDELAY  the Escape wait on a terminal, 0-1000 ms (default 50)\n"
    "\n"
    "Examples:\n"
    "  zv                          work at the prompt (q quits)\n"
    "  ZVSTATUS=1 zv /n T27512 Lfw.hex QN </dev/null\n"
    "                              load a file from a script or a Makefile;\n"
    "                              status 1 when the load failed\n"
    "\n"
    "More in man zv.\n";

}  // namespace

std::string usage_text() {
    std::string text = kUsageHead;
    for (const interp::CommandDescriptor* c : all_commands()) text += std::string("  ") + c->summary + "\n";
    return text + kUsageTail;
}

const char kUsageHint[] = "Try 'zv --help'.\n";

Options read_options(int argc, const char* const* argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const char* word = argv[i];
        // Tested first, since /n has no dash and would end the options below; so "/n --help" still
        // shows the help.
        if (strcasecmp(word, "/n") == 0) {
            options.words.emplace_back(word);
            continue;
        }
        // Has to come before looks_like_option, which accepts "--" too and would have it reported
        // as unknown.
        if (std::strcmp(word, "--") == 0) {
            ++i;
            break;
        }
        if (!looks_like_option(word)) break;
        // The first option decides; what follows it is not looked at.
        for (const OptionEntry& entry : kOptions) {
            // Whole words, case and all: -V matches, -v and -hV are unknown.
            if (std::strcmp(word, entry.short_name) == 0 || std::strcmp(word, entry.long_name) == 0) {
                options.action = entry.action;
                return options;
            }
        }
        options.action = OptionAction::kUnknown;
        options.unknown = word;
        return options;
    }
    // Starts at the word that ended the loop, or just after "--".
    for (; i < argc; ++i) options.words.emplace_back(argv[i]);
    return options;
}

}  // namespace zv::app
