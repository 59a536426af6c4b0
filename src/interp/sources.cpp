#include "interp/sources.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/line_editor.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/file_names.h"
#include "interp/interpreter.h"
#include "records/keyword_lookup.h"

namespace zv::interp {

namespace {

constexpr int kFileLineSize = 300;  // 299 characters with the line feed

// Keyword tables: flag changes as -1 unchanged, 0 cleared, 1 set.
struct FileKeyword {
    const char* name;
    int8_t quiet;
    int8_t echo;
};

constexpr FileKeyword kFileKeywords[] = {
    {"Q", 1, -1}, {"V", 0, -1}, {"E", -1, 1}, {"N", -1, 0}, {"QN", 1, 0}, {"NQ", 1, 0},
    {"QE", 1, 1}, {"EQ", 1, 1}, {"VN", 0, 0}, {"NV", 0, 0}, {"VE", 0, 1}, {"EV", 0, 1},
};

struct QuitKeyword {
    const char* name;
    CommandResult code;
};

constexpr QuitKeyword kQuitKeywords[] = {
    {"UIT", CommandResult::kQuitAsk}, {"N", CommandResult::kQuitNoSave}, {"UITN", CommandResult::kQuitNoSave},
    {"Y", CommandResult::kQuitSave},  {"UITY", CommandResult::kQuitSave},
};

void apply(uint8_t& flags, uint8_t bit, int8_t change) {
    if (change == 1) flags |= bit;
    if (change == 0) flags &= static_cast<uint8_t>(~bit);
}

// A start-up text that fits the line buffer goes into it; a longer one is
// refused whole, since a cut one would run as some other line (the tail of
// a long path names another file).
bool start_up_line(Interpreter& in, char* line, const std::string& text, const char* shown_as) {
    in.sources.echo = shown_as + text + "\n";
    if (text.size() > kLineBufferSize - 1) {
        command_error(in, nullptr, "LINE TOO LONG (AT MOST %zu CHARACTERS)\a\n", kLineBufferSize - 1);
        return false;
    }
    std::memcpy(line, text.c_str(), text.size() + 1);
    return true;
}

void pop_level(CommandSources& s) {
    s.levels[static_cast<std::size_t>(--s.depth)].reset();
}

}  // namespace

void set_startup_texts(Interpreter& in, const char* zarvo_text, std::vector<std::string> arguments) {
    CommandSources& s = in.sources;
    s.zarvo = zarvo_text ? zarvo_text : "";
    s.arguments = std::move(arguments);
    s.zarvo_used = false;
    s.arguments_used = false;
}

void close_all_command_files(Interpreter& in) {
    while (in.sources.depth > 0) pop_level(in.sources);
}

bool info_quiet(const Interpreter& in) {
    const CommandSources& s = in.sources;
    return s.depth > 0 && (s.levels[static_cast<std::size_t>(s.depth - 1)]->flags & kQuiet);
}

void info_print(Interpreter& in, const char* format, ...) {
    if (info_quiet(in)) return;
    va_list args;
    va_start(args, format);
    console::console_vprint(in.console, format, args);
    va_end(args);
}

LineResult next_line(Interpreter& in, char* line, const char* prompt) {
    CommandSources& s = in.sources;
    s.echo.clear();
    if (!s.zarvo_used) {
        s.zarvo_used = true;
        if (!s.zarvo.empty()) {
            return start_up_line(in, line, s.zarvo, "ENVIRONMENT ZARVO = ") ? LineResult::kLine
                                                                              : LineResult::kRefused;
        }
    }
    if (!s.arguments_used) {
        s.arguments_used = true;
        std::string joined;
        for (const std::string& a : s.arguments) joined += a + " ";
        s.arguments.clear();
        if (!joined.empty()) {
            return start_up_line(in, line, joined, "COMMAND LINE: ") ? LineResult::kLine : LineResult::kRefused;
        }
    }
    while (s.depth > 0) {
        if (console::check_cancel(in.console)) {
            close_all_command_files(in);
            break;
        }
        CommandFile& top = *s.levels[static_cast<std::size_t>(s.depth - 1)];
        char buffer[kFileLineSize];
        std::size_t n = 0;
        bool line_feed = false;
        int c = 0;
        // At most 299 characters with the line feed. A zero byte ends the
        // line's text, as it would in the line buffer, but the rest of the
        // line is still read past.
        while (n + 1 < sizeof buffer && (c = top.reader.get()) >= 0) {
            buffer[n++] = static_cast<char>(c);
            if (c == '\n') {
                line_feed = true;
                break;
            }
        }
        // A line that filled the buffer without its line feed is whole
        // only if the file ends there: a last line may go without one.
        const bool full = !line_feed && n + 1 == sizeof buffer;
        if (full) c = top.reader.get();
        const bool too_long = full && c != platform::TextReader::kEnd;
        if (c == platform::TextReader::kError) {
            // A failing disk is not the end of the file: the lines after
            // the failure would silently not run. A cancelled wait has
            // said so already.
            if (!top.file.cancelled())
                command_error(in, nullptr, "ERROR READING COMMAND FILE %s (%s)\a\n", top.name,
                              top.file.error().c_str());
            close_all_command_files(in);
            break;
        }
        if (n == 0) {
            pop_level(s);
            continue;
        }
        if (line_feed) --n;
        buffer[n] = 0;
        std::size_t text = std::strlen(buffer);
        s.echo = std::string(top.name) + std::string(static_cast<std::size_t>(s.depth), '>') +
                 std::string(buffer, text) + (line_feed || too_long ? "\n" : "");
        if (too_long) {
            // Run in pieces, the tail of a long comment would run as
            // commands; the error report shows where the line began.
            command_error(in, nullptr, "COMMAND FILE LINE TOO LONG\a\n");
            return LineResult::kRefused;
        }
        if (top.flags & kEcho) {
            console::console_write(in.console, s.echo.c_str());
            s.echo.clear();
        }
        std::memcpy(line, buffer, text + 1);
        return LineResult::kLine;
    }
    bool cut = false;
    const uint32_t pasted_before = in.console.pasted_keys;
    if (!console::read_line(in.console, line, prompt, nullptr, &cut)) return LineResult::kEnded;
    // A script's line that lost characters would run as some other line (a
    // long path would name another file); an operator sees the limit, but
    // not in a pasted line, which runs before it could be looked at.
    const bool pasted = in.console.pasted_keys != pasted_before;
    if (cut && (in.console.terminal.keys_scripted() || pasted)) {
        command_error(in, nullptr, "LINE TOO LONG (AT MOST %zu CHARACTERS)\a\n", console::kLineLimit);
        return LineResult::kRefused;
    }
    return LineResult::kLine;
}

namespace {

enum CommandFileArg { kCommandFileName, kCommandFileKeyword, kCommandFileArgs };
enum QuitArg { kQuitKeyword, kQuitArgs };

CommandResult cmd_command_file(CommandContext& ctx) {
    Interpreter& in = ctx.interp;
    CommandSources& s = in.sources;
    const ParsedArg* name = &ctx.named(kCommandFileName);
    const ParsedArg* keyword = &ctx.named(kCommandFileKeyword);
    const FileKeyword* change = nullptr;
    if (keyword->kind != kAbsent) {
        change = records::keyword_lookup(keyword->text, kFileKeywords);
        if (!change) {
            report_invalid_keyword(in, keyword->text);
            return CommandResult::kFailed;
        }
    }
    std::string path;
    if (!file_name(in, *name, path)) return CommandResult::kFailed;
    auto level = std::make_unique<CommandFile>();
    std::string error;
    if (!level->file.open(path.c_str(), error)) {
        command_error(in, name->text, "CAN'T OPEN COMMAND FILE (%s)\a\n", error.c_str());
        return CommandResult::kFailed;
    }
    // A FIFO may keep its lines waiting.
    console::Console& con = in.console;
    level->file.set_cancel_poll([&con] { return console::check_cancel(con); },
                                [&con] { return console::check_cancel_unfed(con); });
    if (s.depth == kMaxCommandFiles) {
        command_error(in, nullptr, "TOO MANY COMMAND FILES OPEN\a\n");
        return CommandResult::kFailed;
    }
    level->flags = s.depth > 0 ? s.levels[static_cast<std::size_t>(s.depth - 1)]->flags : kEcho;
    if (change) {
        apply(level->flags, kQuiet, change->quiet);
        apply(level->flags, kEcho, change->echo);
    }
    std::snprintf(level->name, sizeof level->name, "%s", typed_form(path).c_str());
    s.levels[static_cast<std::size_t>(s.depth++)] = std::move(level);
    return CommandResult::kDone;
}

CommandResult cmd_quit(CommandContext& ctx) {
    const ParsedArg* keyword = &ctx.named(kQuitKeyword);
    if (keyword->kind == kAbsent) return CommandResult::kQuitAsk;
    const QuitKeyword* q = records::keyword_lookup(keyword->text, kQuitKeywords);
    if (!q) {
        report_invalid_keyword(ctx.interp, keyword->text);
        return CommandResult::kFailed;
    }
    return q->code;
}

}  // namespace

constexpr interp::CommandDescriptor kCommandFileCommand{'@', false, cmd_command_file, "Fk",
    "@<file>,<mode>  run a command file"};
static_assert(interp::spec_positions(kCommandFileCommand.spec) == kCommandFileArgs);
constexpr interp::CommandDescriptor kQuitCommand{'Q', false, cmd_quit, "k",
    "Q               quit: QY saves the settings, QN does not"};
static_assert(interp::spec_positions(kQuitCommand.spec) == kQuitArgs);

}  // namespace zv::interp
