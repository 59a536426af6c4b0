#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "interp/file_names.h"
#include "support/test_session.h"

namespace zv::interp {
namespace {

// Sets HOME (or unsets it, for nullopt) for one test, and puts it back.
class HomeIs {
public:
    explicit HomeIs(std::optional<std::string> home) {
        if (const char* old = std::getenv("HOME")) old_ = old;
        if (home) setenv("HOME", home->c_str(), 1);
        else unsetenv("HOME");
    }
    ~HomeIs() {
        if (old_) setenv("HOME", old_->c_str(), 1);
        else unsetenv("HOME");
    }

private:
    std::optional<std::string> old_;
};

std::string password_home() { return getpwuid(getuid())->pw_dir; }

// The name a file argument typed as `typed` opens, or "<refused: screen>".
std::string opened(const std::string& typed) {
    test_support::TestSession s;
    if (s.parse(typed, "F") == nullptr) return "<parse: " + s.term.screen + ">";
    std::string name;
    if (!file_name(s.interp, *s.arg(0), name)) return "<refused: " + s.term.screen + ">";
    return name;
}

TEST(FileName, WordsStringsAndHome) {
    HomeIs home("/home/op");
    struct {
        std::string typed;
        std::string name;
    } cases[] = {
        {"fw.hex", "fw.hex"},
        {"a\"b'c", "a\"b'c"},  // a word takes a quote after its start as it is
        {"\"my fw.hex\"", "my fw.hex"},
        {"\"a,b.hex\"", "a,b.hex"},
        {"\"q\\\"uote\\\\x\"", "q\"uote\\x"},
        {"\"\\x41\\n\\r.hex\"", "A\n\r.hex"},
        {"\"\\0\"", "0"},            // only a real zero byte is refused
        {"\"open end", "open end"},  // no closing quote: to the end of the line
        {"~/fw.hex", "/home/op/fw.hex"},
        {"\"~/my fw.hex\"", "/home/op/my fw.hex"},
        {"~", "~"},
        {"~fw.hex", "~fw.hex"},
        {"~op/fw.hex", "~op/fw.hex"},
        {"a/~/b", "a/~/b"},
        {"\"\\x00\"", "<refused: COMMAND ERROR NEAR \"\"\\x00\"\"\r\nFILE NAME HOLDS A ZERO BYTE\a\r\n>"},
        {"\"ab\\x0\"", "<refused: COMMAND ERROR NEAR \"\"ab\\x0\"\"\r\nFILE NAME HOLDS A ZERO BYTE\a\r\n>"},
    };
    for (const auto& c : cases) EXPECT_EQ(opened(c.typed), c.name) << c.typed;
}

TEST(FileName, HomeDirectory) {
    struct {
        std::optional<std::string> home;
        std::string name;
    } cases[] = {
        {"/home/op/", "/home/op/fw.hex"},
        {"/home/op//", "/home/op/fw.hex"},
        {"/", "/fw.hex"},
        {"rel", "rel/fw.hex"},
        {"", password_home() + "/fw.hex"},
        {std::nullopt, password_home() + "/fw.hex"},
    };
    for (const auto& c : cases) {
        HomeIs home(c.home);
        EXPECT_EQ(opened("~/fw.hex"), c.name) << c.home.value_or("(unset)");
    }
}

TEST(TypedForm, QuotesWhatAWordCannotHold) {
    struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"fw.hex", "fw.hex"},
        {"/home/op/a'b;c~", "/home/op/a'b;c~"},
        {"!", "!"},
        {"a ~", "\"a ~\""},
        {"my fw.hex", "\"my fw.hex\""},
        {"a,b", "\"a,b\""},
        {"\"q", "\"\\\"q\""},
        {"a\\b", "\"a\\\\b\""},
        {"l\nr\r", "\"l\\nr\\r\""},
        {"\tF", "\"\\x09F\""},
        {"\x7F", "\"\\x7F\""},
        {"\xC3\xA9.hex", "\"\\xC3\\xA9.hex\""},
    };
    for (const auto& c : cases) EXPECT_EQ(typed_form(c.name), c.shown) << c.name;
}

// Whatever a name holds, what is shown types back as the same name.
TEST(TypedForm, TypesBackAsTheSameName) {
    for (int c = 1; c < 256; ++c) {
        const std::string byte(1, static_cast<char>(c));
        for (const std::string& name : {byte, "a" + byte + "F"}) {
            if (name == "~") continue;
            EXPECT_EQ(opened(typed_form(name)), name) << "byte " << c;
        }
    }
}

}  // namespace
}  // namespace zv::interp
