#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "interp/args.h"
#include "interp/calculator.h"
#include "interp/sources.h"
#include "support/fake_terminal.h"

namespace zv::interp {
namespace {

// The hex column widens to 4, 6 and 8 digits as the largest value needs.
TEST(Calculator, HexWidthFollowsTheLargestValue) {
    testing::FakeTerminal term;
    testing::FakeClock clock;
    console::bind(term, clock);
    reset_sources();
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
    units::ConfigHeader header;
    units::UnitTable table;
    units::OpenUnitTable states;
    for (const auto& c : cases) {
        std::string line = std::string(1, '\0') + "=" + c.values;
        ASSERT_NE(parse_arguments(line.c_str() + 2, "Vv*"), nullptr) << c.values;
        term.screen.clear();
        EXPECT_EQ(cmd_calculator(nullptr, nullptr, header, 0, table, states, ""), kDone);
        EXPECT_EQ(term.screen.substr(0, term.screen.find('\n') + 1), c.first_line) << c.values;
    }
}

}  // namespace
}  // namespace zv::interp
