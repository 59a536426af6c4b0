// The K command: listing, definitions, errors and what counts as a change.
#include "util/function_key_command.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_session.h"

namespace zv::util {
namespace {

using console::effective_definition;
using console::FunctionKey;

// Neighbouring F keys are 0x100 apart, F1 to F10: F4 is 0x3B00 + 3 * 0x100 = 0x3E00. The tests
// below reach F5 as kF4 + 0x100 and F10 as kF1 + 0x900.
constexpr uint16_t kF1 = 0x3B00;
constexpr uint16_t kF4 = 0x3E00;
constexpr int kDone = 0;
constexpr int kFailed = 2;

// Holds one session per test and gives short names to its terminal and key table. The session must
// stay declared first, because the two references bind to its members. Assigning a new table to
// keys resets the session's own table, the one K works on.
class FunctionKeyCommand : public ::testing::Test {
protected:
    test_support::TestSession session;
    test_support::FakeTerminal& term = session.term;
    console::FunctionKeyTable& keys = session.console.function_keys;

    // The code must be one the table holds, since the result of find is dereferenced directly.
    FunctionKey& key(uint16_t code) { return *keys.find(code); }

    // Runs K with the text that follows the command letter.
    int k(const std::string& arguments) {
        // Cleared before each run, so a test compares only what this one command printed.
        term.screen.clear();
        int result = session.run(kFunctionKeysCommand, arguments);
        EXPECT_NE(result, test_support::TestSession::kParseFailed) << arguments;
        return result;
    }
};

TEST_F(FunctionKeyCommand, ListingOfDefaults) {
    EXPECT_EQ(k(""), kDone);
    EXPECT_EQ(term.screen,
              "\r\nCurrently Defined Function Keys are:\r\n\r\n"
              "F1  \"\\rc%0 m\\r\"\r\n"
              "F2  \" as m\\r\"\r\n"
              "F3  \" at m\\r\"\r\n"
              "F10 \"qn\\r\"\r\n"
              "\r\n");
}

TEST_F(FunctionKeyCommand, ListingNotation) {
    // The %s has to be listed as it stands, not taken as a format. The tab comes out as \x09,
    // while the newline has a short escape.
    ASSERT_TRUE(keys.load(key(0x7100), "\t\"\\\n\x7f\x80~ %s\x1f"));  // A10
    EXPECT_EQ(k(""), kDone);
    EXPECT_NE(term.screen.find("F10 \"qn\\r\"\r\nA10 \"\\x09\\\"\\\\\\n\\x7F\\x80~ %s\\x1F\"\r\n"), std::string::npos)
        << term.screen;
}

// A listed definition typed back into K gives the same bytes.
TEST_F(FunctionKeyCommand, ListingReadsBackThroughK) {
    // In pieces small enough for the argument pool.
    for (int from = 1; from < 256; from += 32) {
        SCOPED_TRACE(from);
        std::string bytes;
        // Byte 0 is left out because it would end the C string given to load. The last piece
        // starts at 225 and stops at 255, so it has 31 bytes instead of 32.
        for (int c = from; c < from + 32 && c < 256; ++c) bytes += static_cast<char>(c);
        keys = console::FunctionKeyTable{};
        ASSERT_TRUE(keys.load(key(kF4), bytes.c_str()));
        k("");
        std::size_t start = term.screen.find("F4  \"");
        ASSERT_NE(start, std::string::npos);
        // Skips the label "F4  " but keeps the opening quote, so the text can follow "F5," as it
        // is. The first \r\n after it is the end of the line, since the listing writes those bytes
        // of a definition as escapes.
        start += 4;
        std::size_t end = term.screen.find("\r\n", start);
        std::string listed = term.screen.substr(start, end - start);

        EXPECT_EQ(k("F5," + listed), kDone);
        EXPECT_EQ(std::string(key(kF4 + 0x100).current), bytes);
    }
}

TEST_F(FunctionKeyCommand, KDefinesAndClears) {
    EXPECT_EQ(k("F4,\"d 0\\r\""), kDone);
    EXPECT_EQ(term.screen, "");
    EXPECT_EQ(key(kF4).current, "d 0\r");

    // A bare number means an F key, and the letters F, S, C and A are taken in either case.
    EXPECT_EQ(k("4,\"x\""), kDone);
    EXPECT_EQ(key(kF4).current, "x");
    EXPECT_EQ(k("10,\"y\""), kDone);
    EXPECT_EQ(key(kF1 + 0x900).current, "y");

    EXPECT_EQ(k("f1,\"new\""), kDone);
    EXPECT_STREQ(effective_definition(key(kF1)), "new");
    // Clearing F1 brings its default back into effect instead of leaving the key empty.
    EXPECT_EQ(k("F1"), kDone);
    EXPECT_STREQ(effective_definition(key(kF1)), "\rc%0 m\r");

    EXPECT_EQ(k("a10,\"a\""), kDone);
    EXPECT_EQ(key(0x7100).current, "a");
    EXPECT_EQ(k("s1,\"s\""), kDone);
    EXPECT_EQ(key(0x5400).current, "s");
    EXPECT_EQ(k("C10,\"c\""), kDone);
    EXPECT_EQ(key(0x6700).current, "c");

    // An empty string clears as no string does.
    EXPECT_EQ(k("C10,\"\""), kDone);
    EXPECT_EQ(key(0x6700).current, "");
    // The zero byte ends the definition, so the s after it is dropped and the "s" set above is
    // cleared.
    EXPECT_EQ(k("S1,\"\\x00s\""), kDone);
    EXPECT_EQ(key(0x5400).current, "");
}

TEST_F(FunctionKeyCommand, KErrors) {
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
        EXPECT_EQ(k(c.arguments), kFailed);
        EXPECT_EQ(term.screen, c.screen);
    }
    // A refused command must leave the whole table as it was.
    EXPECT_FALSE(keys.changed());
}

TEST_F(FunctionKeyCommand, OutOfMemoryKeepsTheOldDefinition) {
    ASSERT_TRUE(keys.load(key(kF4), "old"));
    // The flag stays set to the end of the test, so the load and the clearing below run under it
    // too.
    keys.fail_copies = true;
    EXPECT_EQ(k("F4,\"new\""), kFailed);
    EXPECT_EQ(term.screen, "Insufficient Memory\a\r\n");
    EXPECT_EQ(key(kF4).current, "old");
    EXPECT_FALSE(keys.load(key(kF4), "other"));
    EXPECT_EQ(key(kF4).stored, "old");
    // Clearing needs no copy.
    EXPECT_EQ(k("F4"), kDone);
    EXPECT_EQ(key(kF4).current, "");
}

TEST_F(FunctionKeyCommand, StoredAndCurrentDefinitions) {
    FunctionKey& f4 = key(kF4);
    ASSERT_TRUE(keys.load(f4, "abc"));
    EXPECT_EQ(f4.stored, f4.current);
    EXPECT_FALSE(keys.changed());

    // Replacing the current definition never touches the stored one.
    k("F4,\"x\"");
    k("F4,\"y\"");
    EXPECT_TRUE(keys.changed());
    EXPECT_EQ(f4.stored, "abc");
    // What counts is the content, not that K was used: typing the stored text back makes the table
    // unchanged again.
    k("F4,\"abc\"");
    EXPECT_FALSE(keys.changed());
    k("F4");
    EXPECT_TRUE(keys.changed());
    EXPECT_EQ(f4.stored, "abc");

    // A default key counts as changed only while K overrides it.
    ASSERT_TRUE(keys.load(f4, "abc"));
    k("F1,\"z\"");
    EXPECT_TRUE(keys.changed());
    k("F1");
    EXPECT_FALSE(keys.changed());

    // Loading again replaces both.
    ASSERT_TRUE(keys.load(f4, "def"));
    EXPECT_EQ(f4.stored, "def");
    EXPECT_EQ(f4.stored, f4.current);

    // f4 still refers to the entry in the table, so the checks below rely on the assignment
    // resetting entries in place.
    keys = console::FunctionKeyTable{};
    EXPECT_EQ(f4.stored, "");
    EXPECT_EQ(f4.current, "");
    EXPECT_FALSE(keys.changed());
}

// Every definition K takes can be saved and read back: the settings file
// holds at most 99 bytes a key.
TEST_F(FunctionKeyCommand, DefinitionOf100BytesIsRefused) {
    const std::string d99(99, 'd');
    EXPECT_EQ(k("F4,\"" + d99 + "\""), kDone);
    EXPECT_EQ(key(kF4).current, d99);
    EXPECT_EQ(k("F4,\"" + d99 + "e\""), kFailed);
    EXPECT_EQ(term.screen, "COMMAND ERROR NEAR \"\"" + d99 +
                               "e\"\"\r\n"
                               "DEFINITION TOO LONG (AT MOST 99 CHARACTERS)\a\r\n");
    EXPECT_EQ(key(kF4).current, d99);
    // Escapes count as the bytes they give.
    std::string escaped;
    // 50 escapes are 100 typed characters but only 50 bytes, so they fit. Twice that gives 100
    // bytes, one over the limit.
    for (int i = 0; i < 50; ++i) escaped += "\\r";
    EXPECT_EQ(k("F5,\"" + escaped + "\""), kDone);
    EXPECT_EQ(k("F5,\"" + escaped + escaped + "\""), kFailed);
}

}  // namespace
}  // namespace zv::util
