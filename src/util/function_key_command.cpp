// The K command and the listing of the function keys.
#include "util/function_key_command.h"

#include <cstring>

#include "console/console.h"
#include "console/function_keys.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/interpreter.h"
#include "units/config_file.h"

namespace zv::util {

namespace {

using interp::CommandResult;

// A backslash and `letter`, the two characters of an escape.
std::size_t escape(char letter, char* out) {
    out[0] = '\\';
    out[1] = letter;
    return 2;
}

// Appends one definition character in the notation K's string accepts.
std::size_t list_notation(unsigned char c, char* out) {
    // Returns how many characters were written, 1 to 4, without a closing zero; the caller adds
    // it.
    switch (c) {
        case '\r': return escape('r', out);
        case '\n': return escape('n', out);
        case '"': return escape('"', out);
        case '\\': return escape('\\', out);
        default: break;
    }
    if (c >= 0x20 && c <= 0x7E) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    // Control characters and bytes above 0x7E become two hex digits, high half first: 0x1B is
    // written as \x1B.
    static const char kHex[] = "0123456789ABCDEF";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kHex[c >> 4];
    out[3] = kHex[c & 15];
    return 4;
}

}  // namespace

void list_function_keys(console::Console& con) {
    console::console_print(con, "\nCurrently Defined Function Keys are:\n\n");
    for (const console::FunctionKey& key : con.function_keys.keys) {
        // This is the definition in effect for the key; keys where it is empty are not listed.
        const char* definition = console::effective_definition(key);
        if (definition[0] == 0) continue;
        console::console_print(con, "%-4s\"", key.name);
        // Definitions can be longer than the print buffer: write in pieces.
        char piece[128];
        std::size_t used = 0;
        for (const char* p = definition; *p != 0; ++p) {
            // The cast keeps bytes above 0x7F positive, since a negative value would index outside
            // the hex digits.
            used += list_notation(static_cast<unsigned char>(*p), piece + used);
            // At most 120 characters are held when a new one is added, and it takes up to 4, so
            // the closing zero lands at index 124 at the latest, inside the 128.
            if (used > sizeof piece - 8) {
                piece[used] = 0;
                console::console_print(con, "%s", piece);
                used = 0;
            }
        }
        // Prints what is left, possibly nothing, and closes the quote opened beside the key's
        // name.
        piece[used] = 0;
        console::console_print(con, "%s\"\n", piece);
    }
    console::console_print(con, "\n");
}

namespace {

enum KeyArg { kKeyName, kKeyText, kKeyArgs };

// K alone lists the keys, a name with text defines that key, and text without a name is an error.
CommandResult cmd_function_keys(interp::CommandContext& ctx) {
    const interp::ParsedArg* name = ctx.arg(kKeyName);
    const interp::ParsedArg* text = ctx.arg(kKeyText);
    bool has_name = interp::given(name);
    bool has_text = interp::given(text);

    if (!has_name) {
        if (!has_text) {
            list_function_keys(ctx.console);
            return CommandResult::kDone;
        }
        interp::command_error(ctx.interp, nullptr, "MISSING KEYWORD ARGUMENT\a\n");
        return CommandResult::kFailed;
    }

    console::FunctionKeyTable& keys = ctx.console.function_keys;
    console::FunctionKey* key = keys.find_by_name(name->text);
    if (key == nullptr) {
        interp::report_invalid_keyword(ctx.interp, name->text);
        return CommandResult::kFailed;
    }

    // A name without text gives the key an empty definition.
    const char* definition = has_text ? text->data : "";
    // A longer definition would be saved but refused when read back, and
    // the whole settings file with it.
    if (std::strlen(definition) > units::kMaxKeyDefinition) {
        // Reading `text` is sound here: a definition over the limit is not empty, so the text
        // argument was given.
        interp::command_error(ctx.interp, text->text, "DEFINITION TOO LONG (AT MOST 99 CHARACTERS)\a\n");
        return CommandResult::kFailed;
    }
    // A false result is reported as a lack of memory; the length has already been checked.
    if (!keys.define(*key, definition)) {
        interp::command_error(ctx.interp, nullptr, "Insufficient Memory\a\n");
        return CommandResult::kFailed;
    }
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kFunctionKeysCommand{'K', false, cmd_function_keys, "ks",
                                                         "K<key>,\"text\"   define a function key; K alone lists them"};
// Stops the build if the spec and KeyArg disagree on the number of arguments.
static_assert(interp::spec_positions(kFunctionKeysCommand.spec) == kKeyArgs);

}  // namespace zv::util
