// The options at the start of the command line. They end at the first word
// that is not one (or after "--"); from there on every word is command text,
// so commands such as !make -C fw keep their dashes.
#pragma once

#include <string>
#include <vector>

namespace zv::app {

enum class OptionAction { kRun, kHelp, kVersion, kUnknown };

struct Options {
    OptionAction action = OptionAction::kRun;
    std::string unknown;  // the unknown option, as typed
    // The words left for the run: a /n standing among the options, then the
    // command words, in their order.
    std::vector<std::string> words;
};

Options read_options(int argc, const char* const* argv);

// What --help shows: the commands are the command table's rows.
std::string usage_text();
// What follows the complaint about an unknown option.
extern const char kUsageHint[];

}  // namespace zv::app
