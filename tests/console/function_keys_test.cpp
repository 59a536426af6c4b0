/*
 * Checks how a function key's definition rewrites the line being edited, where the cursor lands
 * and whether the line is to be submitted. Most cases sit in one table, and each runs on a fresh
 * key table and a fresh line buffer. A second test covers codes with no definition, which must
 * leave line and cursor alone.
 */
#include "console/function_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "console/line_editor.h"

namespace zv::console {
namespace {

// Function keys have a zero low byte and go up by 0x100 a key, so kF1 + 0x100 is F2 and kF1 +
// 0x900 is F10.
constexpr uint16_t kF1 = 0x3B00;
constexpr uint16_t kF4 = 0x3E00;

class FunctionKeyTest : public ::testing::Test {
protected:
    FunctionKeyTable keys;
    // The result of find is not checked, so pass only codes that the table holds.
    FunctionKey& key(uint16_t code) { return *keys.find(code); }
};

struct ExpandCase {
    std::string definition;  // loaded into F4; empty: use the key's default
    uint16_t code;
    std::string line;
    std::size_t cursor;
    bool insert;
    // 13 (carriage return) when the line is to be submitted, 1 when it was only edited, 0 when the
    // key has no definition.
    int result;
    std::string new_line;
    std::size_t new_cursor;
};

TEST_F(FunctionKeyTest, Expansion) {
    const std::string x71(71, 'x');
    const std::string long_typing(200, 't');
    // A leading \r makes a template that replaces the line, with %0 to %9 standing for its
    // blank-separated words: "\r%1-%0" on "  a  b c" gives "b-a". Other definitions are typed at
    // the cursor. A final \r submits and is not kept. In the last case "ab", 68 t's and "c" fill
    // the 71 places, so "de" falls off and the cursor stands at 2 + 68 = 70.
    const ExpandCase cases[] = {
        // Built-in definitions.
        {"", kF1, "", 0, false, 13, "c m", 3},
        {"", kF1, "1A00 FF", 2, false, 13, "c1A00 m", 7},
        {"", kF1 + 0x100, "t", 1, true, 13, "t as m", 6},
        {"", kF1 + 0x900, "", 0, false, 13, "qn", 2},
        // Templates.
        {"\r%%", kF4, "abc", 1, false, 1, "%", 1},
        {"\r", kF4, "abc", 3, false, 1, "", 0},
        {"\r\r", kF4, "abc", 3, false, 13, "", 0},
        {"\r%1-%0", kF4, "  a  b c", 0, false, 1, "b-a", 3},
        {"\r<%9>", kF4, "a b", 0, false, 1, "<>", 2},
        {"\r%x%", kF4, "a", 0, false, 1, "%x%", 3},
        {"\r[%0]", kF4, "a\tb c", 0, false, 1, "[a\tb]", 5},
        {"\r%9%0", kF4, "0 1 2 3 4 5 6 7 8 9 10", 0, false, 1, "90", 2},
        {"\r%0", kF4, "a\r b", 0, false, 13, "a", 1},  // the CR came from a word
        // Typing definitions.
        {"xy", kF4, "abc", 1, true, 1, "axybc", 3},
        {"xy", kF4, "abc", 1, false, 1, "axy", 3},
        {"xy", kF4, "abcd", 1, false, 1, "axyd", 3},
        {"x\r", kF4, "abc", 0, true, 13, "xabc", 1},
        {"a\rb", kF4, "", 0, false, 1, "a\rb", 3},
        // Past the line limit: cut at 71, the submit test on the whole.
        {"\r" + x71 + "yz", kF4, "", 0, false, 1, x71, 71},
        {"\r" + x71 + "\r", kF4, "", 0, false, 13, x71, 71},
        {"\r" + x71 + "\rz", kF4, "", 0, false, 1, x71, 71},
        {"\r%0%0%0\r", kF4, std::string(71, 'w'), 5, false, 13, std::string(71, 'w'), 71},
        {long_typing, kF4, x71, 10, true, 1, x71.substr(0, 10) + long_typing.substr(0, 61), 71},
        {long_typing + "\r", kF4, x71, 10, false, 13, x71.substr(0, 10) + long_typing.substr(0, 61), 71},
        {long_typing, kF4, x71, 71, true, 1, x71, 71},
        {std::string(68, 't'), kF4, "abcde", 2, true, 1, "ab" + std::string(68, 't') + "c", 70},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.definition) + " on " + ::testing::PrintToString(c.line));
        // Without a fresh table, F4 would keep the definition of the case before.
        keys = FunctionKeyTable{};
        if (!c.definition.empty()) {
            ASSERT_TRUE(keys.load(key(kF4), c.definition.c_str()));
        }
        // Exactly the room the editor guarantees, so any overrun is caught.
        std::unique_ptr<char[]> line(new char[kLineLimit + 1]);
        // The extra byte copies the terminating zero, so a case's line may be at most kLineLimit
        // long.
        std::memcpy(line.get(), c.line.c_str(), c.line.size() + 1);
        char* cursor = line.get() + c.cursor;
        // The call moves `cursor` itself, which is checked below as an offset from the start of
        // the line.
        EXPECT_EQ(expand_function_key(keys, c.code, line.get(), cursor, c.insert), c.result);
        EXPECT_EQ(std::string(line.get()), c.new_line);
        EXPECT_EQ(static_cast<std::size_t>(cursor - line.get()), c.new_cursor);
    }
}

TEST_F(FunctionKeyTest, KeyWithoutDefinitionChangesNothing) {
    char line[72] = "abc";
    char* cursor = line + 1;
    EXPECT_EQ(expand_function_key(keys, kF4, line, cursor, true), 0);
    EXPECT_EQ(expand_function_key(keys, 3, line, cursor, true), 0);
    // F1's code with a nonzero low byte is not F1, so its built-in definition must not be used.
    EXPECT_EQ(expand_function_key(keys, 0x3B01, line, cursor, true), 0);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(cursor, line + 1);
}

}  // namespace
}  // namespace zv::console
