// Which words are options, and what is left for the run.
#include "main/options.h"

#include "main/command_table.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zv::app {
namespace {

Options read(std::vector<const char*> words) {
    words.insert(words.begin(), "zv");
    return read_options(static_cast<int>(words.size()), words.data());
}

using Words = std::vector<std::string>;

TEST(Options, EndAtTheFirstCommandWordOrAfterTheDoubleDash) {
    const struct {
        std::vector<const char*> argv;
        OptionAction action;
        Words words;
        std::string unknown = {};
    } cases[] = {
        {{}, OptionAction::kRun, {}},
        {{"-h"}, OptionAction::kHelp, {}},
        {{"--help"}, OptionAction::kHelp, {}},
        {{"-V"}, OptionAction::kVersion, {}},
        {{"--version"}, OptionAction::kVersion, {}},
        // /n stands among the options and stays for the run to take.
        {{"/n", "-V"}, OptionAction::kVersion, {"/n"}},
        {{"/N", "--", "-x"}, OptionAction::kRun, {"/N", "-x"}},
        {{"--", "--help"}, OptionAction::kRun, {"--help"}},
        {{"--", "--"}, OptionAction::kRun, {"--"}},
        // After the first command word everything is command text.
        {{"T64", "!echo -x", "-h"}, OptionAction::kRun, {"T64", "!echo -x", "-h"}},
        {{"/n", "!make", "-C", "fw"}, OptionAction::kRun, {"/n", "!make", "-C", "fw"}},
        // A dash that is not before a letter or a dash is command text too.
        {{"-", "-h"}, OptionAction::kRun, {"-", "-h"}},
        {{"-5"}, OptionAction::kRun, {"-5"}},
        {{"-=1"}, OptionAction::kRun, {"-=1"}},
        // Anything else that looks like an option is unknown, and the first
        // option decides.
        {{"-x"}, OptionAction::kUnknown, {}, "-x"},
        {{"--bogus", "-h"}, OptionAction::kUnknown, {}, "--bogus"},
        {{"-help"}, OptionAction::kUnknown, {}, "-help"},
        {{"--HELP"}, OptionAction::kUnknown, {}, "--HELP"},
        {{"-v"}, OptionAction::kUnknown, {}, "-v"},
        {{"--help=x"}, OptionAction::kUnknown, {}, "--help=x"},
        {{"---"}, OptionAction::kUnknown, {}, "---"},
        {{"/n", "-hV"}, OptionAction::kUnknown, {"/n"}, "-hV"},
        {{"-h", "--bogus"}, OptionAction::kHelp, {}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* w : c.argv) shown += std::string(w) + " ";
        SCOPED_TRACE(shown);
        const Options o = read(c.argv);
        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(o.words, c.words);
        EXPECT_EQ(o.unknown, c.unknown);
    }
}

// The usage fits a terminal of 80 columns and names every command of the
// table in a line of its own, in the table's order, every variable, an
// example of each kind and the manual page.
TEST(Options, UsageNamesEveryCommandInALineOfItsOwn) {
    std::string letters, expected;
    for (const interp::CommandDescriptor* c : all_commands()) expected += c->letter;
    const std::string usage = usage_text();
    std::istringstream lines(usage);
    std::string line;
    bool in_commands = false;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 79u) << line;
        if (line.rfind("Commands", 0) == 0) in_commands = true;
        else if (line.empty()) in_commands = false;
        else if (in_commands) {
            ASSERT_GT(line.size(), 18u) << line;
            EXPECT_EQ(line.compare(0, 2, "  "), 0) << line;
            // The form in 16 columns, then the text.
            EXPECT_NE(line[18], ' ') << line;
            EXPECT_EQ(line[17], ' ') << line;
            letters += line[2];
        }
    }
    EXPECT_EQ(letters, expected);
    for (const char* named : {"  ZVIO ", "  ZVSIM ", "  ZVTRACE ", "  ZVD ", "  ZARVO ", "  ZVSTATUS ", "  ZVLOCKS ",
                              "  ESCDELAY ", "  zv  ", "ZVSTATUS=1 zv /n", "man zv", "  B, BR ", "  V<file>"})
        EXPECT_NE(usage.find(named), std::string::npos) << named;
}

}  // namespace
}  // namespace zv::app
