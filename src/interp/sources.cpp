#include "interp/sources.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "console/console.h"
#include "console/line_editor.h"
#include "interp/error_report.h"
#include "interp/file_names.h"
#include "interp/interpreter.h"

namespace zv::interp {

namespace {

constexpr int kFileLineSize = 300;  // 299 characters with the line feed

// A flag change: -1 unchanged, 0 cleared, 1 set.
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

void pop_level(CommandSources& s) { s.levels[static_cast<std::size_t>(--s.depth)].reset(); }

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

namespace {

LineResult line_or_refused(bool taken) { return taken ? LineResult::kLine : LineResult::kRefused; }

// The start-up texts, each once: the ZARVO variable, then the program's
// arguments joined into one line. None when both have been used.
std::optional<LineResult> start_up_text(Interpreter& in, char* line) {
    CommandSources& s = in.sources;
    if (!s.zarvo_used) {
        s.zarvo_used = true;
        if (!s.zarvo.empty()) return line_or_refused(start_up_line(in, line, s.zarvo, "ENVIRONMENT ZARVO = "));
    }
    if (!s.arguments_used) {
        s.arguments_used = true;
        std::string joined;
        for (const std::string& a : s.arguments) joined += a + " ";
        s.arguments.clear();
        if (!joined.empty()) return line_or_refused(start_up_line(in, line, joined, "COMMAND LINE: "));
    }
    return std::nullopt;
}

// One line of a command file as read.
struct FileLine {
    char text[kFileLineSize];  // ends at its first zero byte
    std::size_t length = 0;    // bytes read, the line feed not counted
    bool line_feed = false;
    bool too_long = false;
    bool failed = false;                                           // the read failed
    bool file_ended() const { return length == 0 && !line_feed; }  // nothing came
};

void read_file_line(CommandFile& top, FileLine& l) {
    std::size_t n = 0;
    int c = 0;
    // At most 299 characters with the line feed. A zero byte ends the
    // line's text, as it would in the line buffer, but the rest of the
    // line is still read past.
    while (n + 1 < sizeof l.text && (c = top.reader.get()) >= 0) {
        l.text[n++] = static_cast<char>(c);
        if (c == '\n') {
            l.line_feed = true;
            break;
        }
    }
    // A line that filled the buffer without its line feed is whole
    // only if the file ends there: a last line may go without one.
    const bool full = !l.line_feed && n + 1 == sizeof l.text;
    if (full) c = top.reader.get();
    l.too_long = full && c != platform::TextReader::kEnd;
    l.failed = c == platform::TextReader::kError;
    if (l.line_feed) --n;
    l.text[n] = 0;
    l.length = n;
}

// A line read from `top`: shown as it came, refused when too long, else
// put into `line`.
LineResult take_file_line(Interpreter& in, const CommandFile& top, const FileLine& l, char* line) {
    CommandSources& s = in.sources;
    std::size_t text = std::strlen(l.text);
    s.echo = std::string(top.name) + std::string(static_cast<std::size_t>(s.depth), '>') + std::string(l.text, text) +
             (l.line_feed || l.too_long ? "\n" : "");
    if (l.too_long) {
        // Run in pieces, the tail of a long comment would run as
        // commands; the error report shows where the line began.
        command_error(in, nullptr, "COMMAND FILE LINE TOO LONG\a\n");
        return LineResult::kRefused;
    }
    if (top.flags & kEcho) {
        console::console_write(in.console, s.echo.c_str());
        s.echo.clear();
    }
    std::memcpy(line, l.text, text + 1);
    return LineResult::kLine;
}

// The next line of the innermost command file that has one; none once
// every file has ended or been closed (Ctrl-C, a failing read).
std::optional<LineResult> command_file_line(Interpreter& in, char* line) {
    CommandSources& s = in.sources;
    while (s.depth > 0) {
        // A command file cut short, by Ctrl-C or a failed read, fails the
        // run as a cancelled or failed command would.
        if (console::check_cancel(in.console)) {
            close_all_command_files(in);
            return LineResult::kRefused;
        }
        CommandFile& top = *s.levels[static_cast<std::size_t>(s.depth - 1)];
        FileLine l;
        read_file_line(top, l);
        if (l.failed) {
            // A failing disk is not the end of the file: the lines after
            // the failure would silently not run. A cancelled wait has
            // said so already.
            if (!top.file.cancelled())
                command_error(in, nullptr, "ERROR READING COMMAND FILE %s (%s)\a\n", top.name,
                              top.file.error().c_str());
            close_all_command_files(in);
            return LineResult::kRefused;
        }
        if (l.file_ended()) {
            pop_level(s);
            continue;
        }
        return take_file_line(in, top, l, line);
    }
    return std::nullopt;
}

LineResult keyboard_line(Interpreter& in, char* line, const char* prompt) {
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

}  // namespace

LineResult next_line(Interpreter& in, char* line, const char* prompt) {
    in.sources.echo.clear();
    if (const std::optional<LineResult> r = start_up_text(in, line)) return *r;
    if (const std::optional<LineResult> r = command_file_line(in, line)) return *r;
    return keyboard_line(in, line, prompt);
}

bool push_command_file(Interpreter& in, const std::string& path, const char* typed, int8_t quiet, int8_t echo) {
    CommandSources& s = in.sources;
    auto level = std::make_unique<CommandFile>();
    std::string error;
    if (!level->file.open(path.c_str(), error)) {
        command_error(in, typed, "CAN'T OPEN COMMAND FILE (%s)\a\n", error.c_str());
        return false;
    }
    // A FIFO may keep its lines waiting.
    console::Console& con = in.console;
    level->file.set_cancel_poll([&con] { return console::check_cancel(con); },
                                [&con] { return console::check_cancel_unfed(con); });
    if (s.depth == kMaxCommandFiles) {
        command_error(in, nullptr, "TOO MANY COMMAND FILES OPEN\a\n");
        return false;
    }
    level->flags = s.depth > 0 ? s.levels[static_cast<std::size_t>(s.depth - 1)]->flags : kEcho;
    apply(level->flags, kQuiet, quiet);
    apply(level->flags, kEcho, echo);
    std::snprintf(level->name, sizeof level->name, "%s", typed_form(path).c_str());
    s.levels[static_cast<std::size_t>(s.depth++)] = std::move(level);
    return true;
}

}  // namespace zv::interp
