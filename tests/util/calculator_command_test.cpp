/*
 * Runs the calculator command through a test session, with values on both sides of the width
 * steps, and compares only the first line of the screen, where the column padding shows.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/test_session.h"
#include "util/calculator_command.h"

namespace zv::util {
namespace {

// The hex column widens to 4, 6 and 8 digits as the largest value needs.
TEST(Calculator, HexWidthFollowsTheLargestValue) {
    test_support::TestSession session;
    struct {
        const char* values;
        const char* first_line;
    } cases[] = {
        {"FF", "FF = FF = #255\r\n"},
        {"100", "100 = 100  = #256\r\n"},
        {"FFFF", "FFFF = FFFF = #65535\r\n"},
        {"10000", "10000 = 10000  = #65536\r\n"},
        {"FFFFFF", "FFFFFF = FFFFFF = #16777215\r\n"},
        {"1000000", "1000000 = 1000000  = #16777216\r\n"},
        {"1,,FFFF", "1    = 1    = #1\r\n"},
        {"80000000", "80000000 = 80000000 = #-2147483648\r\n"},
    };
    for (const auto& c : cases) {
        session.term.screen.clear();
        EXPECT_EQ(session.run(kCalculatorCommand, c.values), 0) << c.values;
        const std::string& screen = session.term.screen;
        // The + 1 keeps the newline in the cut. With no newline, npos + 1 wraps to 0 and the empty
        // string fails the comparison.
        EXPECT_EQ(screen.substr(0, screen.find('\n') + 1), c.first_line) << c.values;
    }
}

}  // namespace
}  // namespace zv::util
