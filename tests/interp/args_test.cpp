#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interp/args.h"
#include "interp/command.h"
#include "interp/error_report.h"
#include "settings/keyword_lookup.h"
#include "support/test_session.h"

namespace zv::interp {
namespace {

class Parser : public ::testing::Test {
protected:
    // Parses `args` (the text after the command letter) as a line "X<args>".
    const char* parse(const std::string& args, const char* spec) { return session.parse(args, spec); }
    // Null past the end of the table; a place left empty still has an entry, of kind kAbsent.
    const ParsedArg* arg(int n) const { return session.arg(n); }
    ArgTable& arg_table() { return session.interp.args; }

    test_support::TestSession session;
    test_support::FakeTerminal& term = session.term;
};

TEST(ValueExpression, Forms) {
    struct {
        const char* text;
        bool valid;
        uint32_t value;
    } cases[] = {
        {"1F", true, 0x1F},
        {"#100", true, 0x64},
        {"'A", true, 0x41},
        {"100+#10-'0", true, 0xDA},
        {"-1", true, 0xFFFFFFFF},
        {"0x20", true, 0x20},
        {"0X", true, 0},
        {"+", true, 0},
        {"1+", true, 1},
        {"FFFFFFFFF", true, 0xFFFFFFFF},
        {"#99999999999", true, 0xFFFFFFFF},
        {"FFFFFFFF+2", true, 1},
        {"' ", true, 0x20},
        {"',", true, 0x2C},
        {"1G", false, 0},
        {"#X", false, 0},
        {"'", false, 0},
        {"1+-2", false, 0},
        {"G", false, 0},
        {"#", false, 0},
        {"x1", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t v = 12345;
        bool ok = evaluate_value(c.text, std::strlen(c.text), v);
        EXPECT_EQ(ok, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// An upper-case spec letter demands its argument; a lower-case one may go without. Places the text
// does not reach are still entered as absent and counted, so arguments keep their positions.
TEST_F(Parser, OptionalPlacesAndCommas) {
    ASSERT_NE(parse("5,,10", "Vvv"), nullptr);
    ASSERT_EQ(arg_table().count, 3);
    EXPECT_EQ(arg(0)->value, 5u);
    EXPECT_EQ(arg(1)->kind, kAbsent);
    EXPECT_EQ(arg(2)->value, 0x10u);
    EXPECT_EQ(arg(3), nullptr);

    ASSERT_NE(parse(",20", "vvv"), nullptr);
    EXPECT_EQ(arg(0)->kind, kAbsent);
    EXPECT_EQ(arg(1)->value, 0x20u);
    EXPECT_EQ(arg(2)->kind, kAbsent);

    ASSERT_NE(parse("", "vvv"), nullptr);
    EXPECT_EQ(arg_table().count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(arg(i)->kind, kAbsent);
}

// A star lets the letter before it repeat, yet its place is entered once even with no argument: 5
// under Vv* gives two entries.
TEST_F(Parser, RepeatCounts) {
    ASSERT_NE(parse("5", "Vv*"), nullptr);
    EXPECT_EQ(arg_table().count, 2);
    ASSERT_NE(parse("1,2,3", "Vv*"), nullptr);
    EXPECT_EQ(arg_table().count, 3);
    ASSERT_NE(parse("100,1,,2", "vd*"), nullptr);
    ASSERT_EQ(arg_table().count, 4);
    EXPECT_EQ(arg(0)->value, 0x100u);
    EXPECT_EQ(arg(2)->kind, kAbsent);
    EXPECT_EQ(arg(3)->value, 2u);
}

// Handlers read the positions their spec names through named(), which
// relies on a successful parse filling every one of them; past the table it
// reads as an absent argument instead of a null.
TEST_F(Parser, EveryNamedPositionIsFilled) {
    struct {
        const char* spec;
        const char* args;
        int count;  // the table's entries after the parse
    } cases[] = {
        {"fvvvv", "", 5},    {"fvvvv", "a", 5}, {"fvvvv", "a,1,2,3,4", 5}, {"Vvv", "1", 3}, {"Vv*", "1", 2},
        {"Vv*", "1,2,3", 3}, {"w", "", 1},      {"Fw", "name", 2},         {"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.spec << " <- \"" << c.args << '"');
        ASSERT_NE(parse(c.args, c.spec), nullptr);
        ASSERT_EQ(arg_table().count, c.count);
        const CommandContext ctx = session.context();
        for (int n = 0; n < spec_positions(c.spec); ++n) {
            ASSERT_NE(arg(n), nullptr) << n;
            EXPECT_EQ(&ctx.named(n), arg(n)) << n;
        }
        // The first position past the table.
        EXPECT_EQ(arg(c.count), nullptr);
        EXPECT_EQ(ctx.named(c.count).kind, kAbsent);
        EXPECT_STREQ(ctx.named(c.count).text, "");
        EXPECT_FALSE(given(&ctx.named(c.count)));
    }
}

// The blank ends the arguments right after a comma, so the place that comma opened is absent and
// the rest is handed back, blank included.
TEST_F(Parser, EndsAtWhitespaceAndReturnsPosition) {
    const char* end = parse("1, 2", "Vv*");
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(end, " 2");
    EXPECT_EQ(arg_table().count, 2);
    EXPECT_EQ(arg(1)->kind, kAbsent);
}

// The character after a ' belongs to the value even when it is a comma or a blank.
TEST_F(Parser, QuotedCharactersStayInToken) {
    ASSERT_NE(parse("',,' ,1", "Vv*"), nullptr);
    ASSERT_EQ(arg_table().count, 3);
    EXPECT_EQ(arg(0)->value, 0x2Cu);
    EXPECT_STREQ(arg(0)->text, "',");
    EXPECT_EQ(arg(1)->value, 0x20u);
    EXPECT_EQ(arg(2)->value, 1u);
}

TEST_F(Parser, StringsDecode) {
    ASSERT_NE(parse("1,\"a\\x41\\x4142\\n\"", "vd"), nullptr);
    const ParsedArg* s = arg(1);
    ASSERT_EQ(s->kind, kString);
    EXPECT_EQ(s->value, 6u);
    EXPECT_EQ(std::string(s->data, 6), "aAA42\n");
    EXPECT_STREQ(s->text, "\"a\\x41\\x4142\\n\"");

    struct {
        const char* raw;
        std::string decoded;
    } cases[] = {
        {"\"\\r\\N\\\\\\\"\"", "\r\n\\\""},
        {"\"\\xg\"", "xg"},
        {"\"\\x00z\"", std::string("\0z", 2)},
        {"\"a b", "a b"},    // no closing quote: runs to the end
        {"\"ab\\", "ab"},    // a backslash at the very end gives nothing
        {"\"q\\\"", "q\""},  // an escaped quote does not close
    };
    for (const auto& c : cases) {
        ASSERT_NE(parse(c.raw, "s"), nullptr) << c.raw;
        EXPECT_EQ(std::string(arg(0)->data, arg(0)->value), c.decoded) << c.raw;
        EXPECT_STREQ(arg(0)->text, c.raw);
    }
}

TEST_F(Parser, WordsKeepQuotesAndCase) {
    ASSERT_NE(parse("\"Name\",Key", "kk"), nullptr);
    EXPECT_EQ(arg(0)->kind, kWord);
    EXPECT_STREQ(arg(0)->text, "\"Name\"");
    EXPECT_STREQ(arg(1)->text, "Key");
}

// A file name is a word, or a string when it starts with a quote, so it
// can hold blanks and commas.
TEST_F(Parser, FileNamesAreWordsOrStrings) {
    ASSERT_NE(parse("\"my fw,1.hex\",10 x", "fv"), nullptr);
    EXPECT_EQ(arg(0)->kind, kString);
    EXPECT_STREQ(arg(0)->data, "my fw,1.hex");
    EXPECT_EQ(arg(1)->value, 0x10u);
    ASSERT_NE(parse("a\"b,\"c\"", "Ff"), nullptr);
    EXPECT_EQ(arg(0)->kind, kWord);
    EXPECT_STREQ(arg(0)->text, "a\"b");
    EXPECT_STREQ(arg(1)->data, "c");
    term.screen.clear();
    // What follows the closing quote counts as a further argument, though the report marks the
    // word from the command letter on.
    EXPECT_EQ(parse("\"a\"b", "F"), nullptr);
    EXPECT_EQ(term.screen, "COMMAND ERROR NEAR \"X\"a\"b\"\r\nTOO MANY ARGUMENTS\a\r\n");
}

// A fault in the first argument is marked from the command letter, one in a later argument from
// that argument's start: 1,2 under V reports just 2.
TEST_F(Parser, Errors) {
    struct {
        const char* args;
        const char* spec;
        const char* screen;
    } cases[] = {
        {"1u2", "V", "COMMAND ERROR NEAR \"X1u2\"\r\nINVALID VALUE ARGUMENT\a\r\n"},
        {"", "V", "COMMAND ERROR NEAR \"X\"\r\nMISSING VALUE ARGUMENT\a\r\n"},
        {",5", "D", "COMMAND ERROR NEAR \"X,\"\r\nMISSING DATA ARGUMENT\a\r\n"},
        {"", "S", "COMMAND ERROR NEAR \"X\"\r\nMISSING STRING ARGUMENT\a\r\n"},
        {"", "F", "COMMAND ERROR NEAR \"X\"\r\nMISSING FILENAME ARGUMENT\a\r\n"},
        {"", "K", "COMMAND ERROR NEAR \"X\"\r\nMISSING KEYWORD ARGUMENT\a\r\n"},
        {"abc", "S", "COMMAND ERROR NEAR \"Xabc\"\r\nINVALID STRING ARGUMENT\a\r\n"},
        {"1,2", "V", "COMMAND ERROR NEAR \"2\"\r\nTOO MANY ARGUMENTS\a\r\n"},
        {"5", "", "COMMAND ERROR NEAR \"X5\"\r\nTOO MANY ARGUMENTS\a\r\n"},
        {"1,1G", "vv", "COMMAND ERROR NEAR \"1G\"\r\nINVALID VALUE ARGUMENT\a\r\n"},
        {"\"x\"y", "s", "COMMAND ERROR NEAR \"X\"x\"y\"\r\nTOO MANY ARGUMENTS\a\r\n"},
    };
    for (const auto& c : cases) {
        term.screen.clear();
        EXPECT_EQ(parse(c.args, c.spec), nullptr) << c.args;
        EXPECT_EQ(term.screen, c.screen) << c.args;
    }
}

TEST_F(Parser, ArgumentTableLimit) {
    std::string forty = "1";
    for (int i = 1; i < 40; ++i) forty += ",1";
    ASSERT_NE(parse(forty, "Vv*"), nullptr);
    EXPECT_EQ(arg_table().count, 40);
    EXPECT_EQ(parse(forty + ",1", "Vv*"), nullptr);
    EXPECT_LE(arg_table().count, 40);
    EXPECT_NE(term.screen.find("TOO MANY ARGUMENTS"), std::string::npos);

    // Forty values that fill the pool: the 41st is still too many, not too
    // long, since it is never kept.
    std::string full = std::string(10, '1');
    // Twenty tokens of 10 characters and twenty of 11, each with two zero bytes: 20 * 12 + 20 * 13
    // = 500.
    for (int i = 1; i < 40; ++i) full += "," + std::string(i < 20 ? 10 : 11, '1');
    ASSERT_NE(parse(full, "Vv*"), nullptr);
    EXPECT_EQ(arg_table().used, kPoolSize);
    term.screen.clear();
    EXPECT_EQ(parse(full + ",2", "Vv*"), nullptr);
    EXPECT_EQ(term.screen, "COMMAND ERROR NEAR \"2\"\r\nTOO MANY ARGUMENTS\a\r\n");
}

TEST_F(Parser, PoolNeverOverflows) {
    // A string as long as a command-file line needs more than the pool.
    std::string s = "\"" + std::string(290, 'a') + "\"";
    // 292 raw characters, 290 decoded and three zero bytes come to 585.
    EXPECT_EQ(parse(s, "s"), nullptr);
    EXPECT_NE(term.screen.find("ARGUMENTS TOO LONG"), std::string::npos);
    EXPECT_LE(arg_table().used, kPoolSize);

    // A long line of values fills the pool well before forty arguments.
    std::string many = std::string(120, '1');
    // Each value takes 122 bytes, so four use 488 and the fifth no longer fits.
    for (int i = 0; i < 5; ++i) many += "," + std::string(120, '1');
    term.screen.clear();
    EXPECT_EQ(parse(many, "Vv*"), nullptr);
    EXPECT_LE(arg_table().used, kPoolSize);
}

TEST_F(Parser, PoolHoldsArgumentsThatFillItExactly) {
    // A value takes its token and two zero bytes; a string its raw text and
    // decoded bytes between three. Each line needs exactly 500 bytes; one
    // character more no longer fits.
    auto repeat = [](const std::string& item, int n) {
        std::string s = item;
        for (int i = 1; i < n; ++i) s += "," + item;
        return s;
    };
    // By row: 20 * (12 + 10 + 3); 20 * (13 + 8 + 3) plus 10 + 7 + 3; and 5 * (98 + 2). One more
    // character in a string costs two bytes, raw and decoded, but in a value one.
    struct {
        std::string args;
        std::string longer;
        const char* spec;
    } cases[] = {
        {repeat("\"0123456789\"", 20), repeat("\"0123456789\"", 19) + ",\"0123456789A\"", "s*"},
        {repeat("\"\\x41BCDEFGH\"", 20) + ",\"\\nabcdef\"", repeat("\"\\x41BCDEFGH\"", 20) + ",\"\\nabcdefg\"", "s*"},
        {repeat(std::string(98, '1'), 5), repeat(std::string(98, '1'), 4) + "," + std::string(99, '1'), "Vv*"},
    };
    for (const auto& c : cases) {
        term.screen.clear();
        ASSERT_NE(parse(c.args, c.spec), nullptr) << c.args;
        EXPECT_EQ(arg_table().used, kPoolSize) << c.args;
        EXPECT_EQ(term.screen, "");
        ASSERT_EQ(parse(c.longer, c.spec), nullptr) << c.longer;
        EXPECT_NE(term.screen.find("ARGUMENTS TOO LONG"), std::string::npos);
    }
    // A refused line leaves nothing behind in the pool, and neighbouring strings keep their raw
    // and decoded bytes apart.
    ASSERT_NE(parse(repeat("\"\\x41BCDEFGH\"", 2), "s*"), nullptr);
    EXPECT_STREQ(arg(1)->text, "\"\\x41BCDEFGH\"");
    EXPECT_STREQ(arg(1)->data, "ABCDEFGH");
}

// The marked word ends at the first blank even inside quotes, so only "a is shown.
TEST_F(Parser, MarkedWordOfAStringStopsAtBlank) {
    ASSERT_NE(parse("\"a b\"", "s"), nullptr);
    command_error(session.interp, arg(0)->text, "BAD\n");
    EXPECT_EQ(term.screen, "COMMAND ERROR NEAR \"\"a\"\r\nBAD\r\n");
}

// A null position leaves out the COMMAND ERROR line. The pending echo comes out ahead of the first
// report and is then used up.
TEST_F(Parser, ReportPrintsPendingEchoOnce) {
    session.interp.sources.echo = "INIT.CMD>P9\n";
    command_error(session.interp, nullptr, "INVALID PORT SELECTION\a\n");
    command_error(session.interp, nullptr, "AGAIN\n");
    EXPECT_EQ(term.screen, "INIT.CMD>P9\r\nINVALID PORT SELECTION\a\r\nAGAIN\r\n");
}

struct Row {
    const char* name;
    int code;
};

TEST(KeywordLookup, IgnoresCaseWholeWord) {
    const Row table[] = {{"QN", 1}, {"Q", 2}};
    EXPECT_EQ(settings::keyword_lookup("qn", table)->code, 1);
    EXPECT_EQ(settings::keyword_lookup("Q", table)->code, 2);
    EXPECT_EQ(settings::keyword_lookup("QNX", table), nullptr);
    EXPECT_EQ(settings::keyword_lookup("", table), nullptr);
}

}  // namespace
}  // namespace zv::interp
