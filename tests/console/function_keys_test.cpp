#include "console/function_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "interp/args.h"
#include "interp/sources.h"
#include "support/fake_terminal.h"

namespace zv::console {
namespace {

constexpr uint16_t kF1 = 0x3B00;
constexpr uint16_t kF4 = 0x3E00;

class FunctionKeyTest : public ::testing::Test {
protected:
    testing::FakeTerminal term;
    testing::FakeClock clock;

    void SetUp() override {
        bind(term, clock);
        reset_function_keys();
        interp::pending_echo().clear();
    }
    void TearDown() override { reset_function_keys(); }

    FunctionKey& key(uint16_t code) { return *find_function_key(code); }

    // Runs K with the text that follows the command letter.
    interp::CommandResult k(const std::string& arguments) {
        units::ConfigHeader header;
        units::UnitTable units;
        units::OpenUnitTable states;
        term.screen.clear();
        const char* end = interp::parse_arguments(arguments.c_str(), "ks");
        EXPECT_NE(end, nullptr) << arguments;
        if (end == nullptr) return 99;
        return cmd_function_keys(nullptr, nullptr, header, 0, units, states, end);
    }
};

TEST_F(FunctionKeyTest, TableOrderNamesAndCodes) {
    const FunctionKey* keys = function_keys();
    const char* groups = "FASC";
    const uint16_t first[] = {0x3B00, 0x6800, 0x5400, 0x5E00};
    for (int g = 0; g < 4; ++g) {
        for (int i = 0; i < 10; ++i) {
            const FunctionKey& k = keys[g * 10 + i];
            EXPECT_EQ(std::string(k.name), groups[g] + std::to_string(i + 1));
            EXPECT_EQ(k.code, first[g] + i * 0x100) << k.name;
            EXPECT_EQ(find_function_key(k.code), &k);
            EXPECT_STREQ(k.stored, "");
            EXPECT_STREQ(k.current, "");
        }
    }
    EXPECT_EQ(find_function_key(0), nullptr);
    EXPECT_EQ(find_function_key(0x3B01), nullptr);
    EXPECT_EQ(find_function_key(0x4500), nullptr);
    EXPECT_STREQ(effective_definition(keys[0]), "\rc%0 m\r");
    EXPECT_STREQ(effective_definition(keys[3]), "");
}

struct ExpandCase {
    std::string definition;  // loaded into F4; empty: use the key's default
    uint16_t code;
    std::string line;
    std::size_t cursor;
    bool insert;
    int result;
    std::string new_line;
    std::size_t new_cursor;
};

TEST_F(FunctionKeyTest, Expansion) {
    const std::string x71(71, 'x');
    const std::string long_typing(200, 't');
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
        reset_function_keys();
        if (!c.definition.empty()) {
            ASSERT_TRUE(load_function_key(key(kF4), c.definition.c_str()));
        }
        // Exactly the room the editor guarantees, so any overrun is caught.
        std::unique_ptr<char[]> line(new char[kLineLimit + 1]);
        std::memcpy(line.get(), c.line.c_str(), c.line.size() + 1);
        char* cursor = line.get() + c.cursor;
        EXPECT_EQ(expand_function_key(c.code, line.get(), cursor, c.insert), c.result);
        EXPECT_EQ(std::string(line.get()), c.new_line);
        EXPECT_EQ(static_cast<std::size_t>(cursor - line.get()), c.new_cursor);
    }
}

TEST_F(FunctionKeyTest, KeyWithoutDefinitionChangesNothing) {
    char line[72] = "abc";
    char* cursor = line + 1;
    EXPECT_EQ(expand_function_key(kF4, line, cursor, true), 0);
    EXPECT_EQ(expand_function_key(3, line, cursor, true), 0);
    EXPECT_EQ(expand_function_key(0x3B01, line, cursor, true), 0);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(cursor, line + 1);
}

TEST_F(FunctionKeyTest, ListingOfDefaults) {
    EXPECT_EQ(k(""), interp::kDone);
    EXPECT_EQ(term.screen,
              "\r\nCurrently Defined Function Keys are:\r\n\r\n"
              "F1  \"\\rc%0 m\\r\"\r\n"
              "F2  \" as m\\r\"\r\n"
              "F3  \" at m\\r\"\r\n"
              "F10 \"qn\\r\"\r\n"
              "\r\n");
}

TEST_F(FunctionKeyTest, ListingNotation) {
    ASSERT_TRUE(load_function_key(key(0x7100), "\t\"\\\n\x7f\x80~ %s"));  // A10
    EXPECT_EQ(k(""), interp::kDone);
    EXPECT_NE(term.screen.find("F10 \"qn\\r\"\r\nA10 \"\\x09\\\"\\\\\\n\\x7F\\x80~ %s\"\r\n"),
              std::string::npos)
        << term.screen;
}

// A listed definition typed back into K gives the same bytes.
TEST_F(FunctionKeyTest, ListingReadsBackThroughK) {
    // In pieces small enough for the argument pool.
    for (int from = 1; from < 256; from += 32) {
        SCOPED_TRACE(from);
        std::string bytes;
        for (int c = from; c < from + 32 && c < 256; ++c) bytes += static_cast<char>(c);
        reset_function_keys();
        ASSERT_TRUE(load_function_key(key(kF4), bytes.c_str()));
        k("");
        std::size_t start = term.screen.find("F4  \"");
        ASSERT_NE(start, std::string::npos);
        start += 4;
        std::size_t end = term.screen.find("\r\n", start);
        std::string listed = term.screen.substr(start, end - start);

        EXPECT_EQ(k("F5," + listed), interp::kDone);
        EXPECT_EQ(std::string(key(kF4 + 0x100).current), bytes);
    }
}

TEST_F(FunctionKeyTest, KDefinesAndClears) {
    EXPECT_EQ(k("F4,\"d 0\\r\""), interp::kDone);
    EXPECT_EQ(term.screen, "");
    EXPECT_STREQ(key(kF4).current, "d 0\r");

    EXPECT_EQ(k("4,\"x\""), interp::kDone);
    EXPECT_STREQ(key(kF4).current, "x");
    EXPECT_EQ(k("10,\"y\""), interp::kDone);
    EXPECT_STREQ(key(kF1 + 0x900).current, "y");

    EXPECT_EQ(k("f1,\"new\""), interp::kDone);
    EXPECT_STREQ(effective_definition(key(kF1)), "new");
    EXPECT_EQ(k("F1"), interp::kDone);
    EXPECT_STREQ(effective_definition(key(kF1)), "\rc%0 m\r");

    EXPECT_EQ(k("a10,\"a\""), interp::kDone);
    EXPECT_STREQ(key(0x7100).current, "a");
    EXPECT_EQ(k("s1,\"s\""), interp::kDone);
    EXPECT_STREQ(key(0x5400).current, "s");
    EXPECT_EQ(k("C10,\"c\""), interp::kDone);
    EXPECT_STREQ(key(0x6700).current, "c");

    // An empty string clears as no string does.
    EXPECT_EQ(k("C10,\"\""), interp::kDone);
    EXPECT_STREQ(key(0x6700).current, "");
    EXPECT_EQ(k("S1,\"\\x00s\""), interp::kDone);
    EXPECT_STREQ(key(0x5400).current, "");
}

TEST_F(FunctionKeyTest, KErrors) {
    struct Case {
        const char* arguments;
        const char* screen;
    };
    const Case cases[] = {
        {"F11", "COMMAND ERROR NEAR \"F11\"\r\nINVALID KEYWORD FOR THIS COMMAND\a\r\n"},
        {"X1,\"a\"", "COMMAND ERROR NEAR \"X1\"\r\nINVALID KEYWORD FOR THIS COMMAND\a\r\n"},
        {"F0", "COMMAND ERROR NEAR \"F0\"\r\nINVALID KEYWORD FOR THIS COMMAND\a\r\n"},
        {"11", "COMMAND ERROR NEAR \"11\"\r\nINVALID KEYWORD FOR THIS COMMAND\a\r\n"},
        {"123456789", "COMMAND ERROR NEAR \"123456789\"\r\nINVALID KEYWORD FOR THIS COMMAND\a\r\n"},
        {"F1x", "COMMAND ERROR NEAR \"F1x\"\r\nINVALID KEYWORD FOR THIS COMMAND\a\r\n"},
        {",\"abc\"", "MISSING KEYWORD ARGUMENT\a\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(k(c.arguments), interp::kFailed);
        EXPECT_EQ(term.screen, c.screen);
    }
    EXPECT_FALSE(function_keys_changed());
}

TEST_F(FunctionKeyTest, OutOfMemoryKeepsTheOldDefinition) {
    ASSERT_TRUE(load_function_key(key(kF4), "old"));
    fail_definition_copies(true);
    EXPECT_EQ(k("F4,\"new\""), interp::kFailed);
    EXPECT_EQ(term.screen, "Insufficient Memory\a\r\n");
    EXPECT_STREQ(key(kF4).current, "old");
    EXPECT_FALSE(load_function_key(key(kF4), "other"));
    EXPECT_STREQ(key(kF4).stored, "old");
    // Clearing needs no copy.
    EXPECT_EQ(k("F4"), interp::kDone);
    EXPECT_STREQ(key(kF4).current, "");
}

TEST_F(FunctionKeyTest, StoredAndCurrentDefinitions) {
    FunctionKey& f4 = key(kF4);
    ASSERT_TRUE(load_function_key(f4, "abc"));
    EXPECT_EQ(f4.stored, f4.current);
    EXPECT_FALSE(function_keys_changed());

    // Replacing the current definition never touches the stored one.
    k("F4,\"x\"");
    k("F4,\"y\"");
    EXPECT_TRUE(function_keys_changed());
    EXPECT_STREQ(f4.stored, "abc");
    k("F4,\"abc\"");
    EXPECT_FALSE(function_keys_changed());
    k("F4");
    EXPECT_TRUE(function_keys_changed());
    EXPECT_STREQ(f4.stored, "abc");

    // A default key counts as changed only while K overrides it.
    ASSERT_TRUE(load_function_key(f4, "abc"));
    k("F1,\"z\"");
    EXPECT_TRUE(function_keys_changed());
    k("F1");
    EXPECT_FALSE(function_keys_changed());

    // Loading again replaces both.
    ASSERT_TRUE(load_function_key(f4, "def"));
    EXPECT_STREQ(f4.stored, "def");
    EXPECT_EQ(f4.stored, f4.current);

    reset_function_keys();
    EXPECT_STREQ(f4.stored, "");
    EXPECT_STREQ(f4.current, "");
    EXPECT_FALSE(function_keys_changed());
}

}  // namespace
}  // namespace zv::console
