#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interp/sources.h"
#include "support/crlf.h"
#include "support/test_session.h"

namespace zv::interp {
namespace {

using test_support::crlf;

// Lines read at the prompt on a terminal: typed, pasted, or part of each.
// A line that lost characters to the editor's 71 runs as shown when it was
// typed, and is refused as in a script when any of its keys were pasted;
// the pasted lines after it still run.
TEST(NextLine, PastedLineThatLostCharactersIsRefused) {
    const std::string a71 = "=" + std::string(70, 'A');
    const std::string a72 = a71 + "B";
    const struct {
        const char* what;
        std::string typed;
        std::string pasted;
        std::vector<std::string> lines;  // "!" for a refused line
    } cases[] = {
        {"pasted, at the limit", "", a71 + "\r", {a71}},
        {"pasted, one past it", "", a72 + "\r=3\r", {"!", "=3"}},
        {"pasted, the second of three too long", "", "=1\r" + a72 + "A\r=3\r", {"=1", "!", "=3"}},
        {"typed, one past it", a72 + "\r", "", {a71}},
        {"pasted, ended by typed keys", "B\r", a71, {"!"}},
        {"pasted, erased, typed", "\x1b=5\r", a72, {"=5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TestSession s;
        s.term.type(c.typed);
        s.term.paste(c.pasted);
        char line[kLineBufferSize];
        std::string expected_screen;
        for (const std::string& want : c.lines) {
            const LineResult r = next_line(s.interp, line, "P1U0>");
            if (want == "!") {
                EXPECT_EQ(r, LineResult::kRefused);
            } else {
                EXPECT_EQ(r, LineResult::kLine);
                EXPECT_EQ(std::string(line), want);
            }
        }
        EXPECT_EQ(next_line(s.interp, line, "P1U0>"), LineResult::kEnded);
        const std::size_t refusals = static_cast<std::size_t>(std::count(c.lines.begin(), c.lines.end(), "!"));
        std::size_t found = 0;
        for (std::size_t at = 0;
             (at = s.term.screen.find(crlf("LINE TOO LONG (AT MOST 71 CHARACTERS)\a\n"), at)) != std::string::npos;
             ++at)
            ++found;
        EXPECT_EQ(found, refusals) << s.term.screen;
    }
}

}  // namespace
}  // namespace zv::interp
