// B's line for each file it watches: on a terminal the first one also says
// how the watch ends and pauses, on the line when it still fits in 79
// columns, on a line of its own otherwise; a script's line is as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "load/build_command.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace zv::load {
namespace {

TEST(BuildWatchLine, TerminalAddsTheKeysOfTheWatch) {
    const test_support::TempDir temp("zv-b");
    const std::string dir = temp.path() + "/";
    // "Watching " + name + ": P1U0" is 50 characters with a name of 35, the
    // longest that leaves room for a blank and the 28 of the keys.
    const std::string fits = dir + std::string(35 - dir.size(), 'f');
    const std::string too_long = dir + std::string(36 - dir.size(), 'g');
    const std::string keys = "(Escape ends, Ctrl-S pauses)";
    const struct {
        const char* what;
        bool scripted;
        std::vector<std::string> files;
        std::string screen;
    } cases[] = {
        {"script", true, {fits}, "Watching " + fits + ": P1U0\r\n"},
        {"terminal", false, {fits}, "Watching " + fits + ": P1U0 " + keys + "\r\n"},
        {"longer name", false, {too_long}, "Watching " + too_long + ": P1U0\r\n" + keys + "\r\n"},
        {"two files",
         false,
         {fits, too_long},
         "Watching " + fits + ": P1U0 " + keys + "\r\nWatching " + too_long + ": P1U1\r\n"},
        {"script, two files",
         true,
         {fits, too_long},
         "Watching " + fits + ": P1U0\r\nWatching " + too_long + ": P1U1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TestSession s;
        s.term.scripted = c.scripted;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            settings::UnitRecord& unit = s.config.units[i].record;
            unit.port = 1;
            unit.unit = static_cast<uint16_t>(i);
            std::strncpy(unit.load_file, c.files[i].c_str(), sizeof unit.load_file - 1);
        }
        s.term.press(0x011B);  // Escape ends the watch at once
        EXPECT_EQ(s.run(kBuildCommand, ""), 0);
        EXPECT_EQ(s.term.screen, c.screen);
    }
}

}  // namespace
}  // namespace zv::load
