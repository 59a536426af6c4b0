// The Edit command's entry field: after "'" any key is the character, and a
// character typed on a UTF-8 terminal is its code page byte; elsewhere those
// keys are no control keys.
#include "memcmd/entry_field.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"
#include "support/fake_terminal.h"

namespace zv::memcmd {
namespace {

namespace key = platform::key;
using platform::typed_control_word;

TEST(EntryField, TypedCharactersAfterTheQuote) {
    const struct {
        const char* name;
        std::vector<uint16_t> keys;
        uint8_t closing;
        const char* text;
        const char* screen;
    } cases[] = {
        {"e acute", {'\'', 0x0082, ' '}, kFieldSpace, "82", "'."},
        {"sharp s, then keys ignored", {'\'', 0x00E1, 0x0082, 'x', key::kEnter}, kFieldEnter, "E1", "'."},
        {"smiley", {'\'', typed_control_word(0x01), ' '}, kFieldSpace, "01", "'."},
        {"heart is no Ctrl-C here", {'\'', typed_control_word(0x03), ' '}, kFieldSpace, "03", "'."},
        {"last control glyph", {'\'', typed_control_word(0x1F), ' '}, kFieldSpace, "1F", "'."},
        {"house", {'\'', 0x007F, ' '}, kFieldSpace, "7F", "'."},
        // Blank and tilde, the ends of what echoes as itself.
        {"blank", {'\'', ' ', ' '}, kFieldSpace, "20", "' "},
        {"tilde", {'\'', '~', ' '}, kFieldSpace, "7E", "'~"},
        {"a key without a code", {'\'', key::kF1, ' '}, kFieldSpace, "00", "'."},
        {"Ctrl-C is the character", {'\'', key::kCtrlC, ' '}, kFieldSpace, "03", "'."},
        // "#" takes decimal digits up to 255: the digit that would make 256
        // is ignored.
        {"decimal 255", {'#', '2', '5', '5', ' '}, kFieldSpace, "FF", "#255"},
        {"decimal 256 stops at 25", {'#', '2', '5', '6', ' '}, kFieldSpace, "19", "#25"},
        // Before a "'" they are neither digits nor closing keys.
        {"ignored before the quote",
         {typed_control_word(0x03), typed_control_word(0x1B), 0x0082, '7', ' '},
         kFieldSpace,
         "7",
         "7"},
    };
    for (const auto& c : cases) {
        test_support::FakeTerminal term;
        test_support::FakeClock clock;
        console::Console con{term, clock};
        for (uint16_t k : c.keys) term.press(k);
        EntryField field;
        int shown = 0;
        EXPECT_EQ(read_entry_field(con, field, shown), c.closing) << c.name;
        EXPECT_STREQ(field.text, c.text) << c.name;
        EXPECT_EQ(term.screen, c.screen) << c.name;
    }
}

}  // namespace
}  // namespace zv::memcmd
