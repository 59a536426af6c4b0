#include "interp/sources.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/line_editor.h"
#include "interp/args.h"
#include "interp/error_report.h"

namespace zv::interp {

namespace {

constexpr uint8_t kQuiet = 0x01;
constexpr uint8_t kEcho = 0x02;
constexpr int kMaxLevels = 5;
constexpr std::size_t kNameSize = 65;
constexpr int kFileLineSize = 300;  // 299 characters with the line feed

struct Level {
    uint8_t flags = 0;
    FILE* file = nullptr;
    char name[kNameSize] = {};
};

struct Sources {
    bool zarvo_used = false;
    bool arguments_used = false;
    std::string zarvo;
    std::vector<std::string> arguments;
    Level levels[kMaxLevels];
    int depth = 0;
    std::string echo;
};

Sources sources;

// Keyword tables: flag changes as -1 unchanged, 0 cleared, 1 set.
struct FileKeyword {
    const char* name;
    int8_t quiet;
    int8_t echo;
};

const FileKeyword kFileKeywords[] = {
    {"Q", 1, -1},  {"V", 0, -1},  {"E", -1, 1},  {"N", -1, 0},  {"QN", 1, 0}, {"NQ", 1, 0},
    {"QE", 1, 1},  {"EQ", 1, 1},  {"VN", 0, 0},  {"NV", 0, 0},  {"VE", 0, 1}, {"EV", 0, 1},
    {nullptr, 0, 0},
};

struct QuitKeyword {
    const char* name;
    CommandResult code;
};

const QuitKeyword kQuitKeywords[] = {
    {"UIT", kQuitAsk},    {"N", kQuitNoSave},  {"UITN", kQuitNoSave},
    {"Y", kQuitSave},     {"UITY", kQuitSave}, {nullptr, 0},
};

void apply(uint8_t& flags, uint8_t bit, int8_t change) {
    if (change == 1) flags |= bit;
    if (change == 0) flags &= static_cast<uint8_t>(~bit);
}

// A start-up text longer than the line buffer is cut to fit it.
void copy_line(char* line, const std::string& text) {
    std::size_t n = std::min(text.size(), kLineBufferSize - 1);
    std::memcpy(line, text.data(), n);
    line[n] = 0;
}

}  // namespace

void set_startup_texts(const char* zarvo_text, std::vector<std::string> arguments) {
    sources.zarvo = zarvo_text ? zarvo_text : "";
    sources.arguments = std::move(arguments);
    sources.zarvo_used = false;
    sources.arguments_used = false;
}

void reset_sources() {
    close_all_command_files();
    sources = Sources{};
}

std::string& pending_echo() { return sources.echo; }

void close_all_command_files() {
    while (sources.depth > 0) {
        Level& top = sources.levels[--sources.depth];
        if (top.file) std::fclose(top.file);
        top = Level{};
    }
}

void info_print(const char* format, ...) {
    if (sources.depth > 0 && (sources.levels[sources.depth - 1].flags & kQuiet)) return;
    va_list args;
    va_start(args, format);
    console::console_vprint(format, args);
    va_end(args);
}

bool next_line(char* line, const char* prompt) {
    sources.echo.clear();
    if (!sources.zarvo_used) {
        sources.zarvo_used = true;
        if (!sources.zarvo.empty()) {
            copy_line(line, sources.zarvo);
            sources.echo = std::string("ENVIRONMENT ZARVO = ") + line + "\n";
            return true;
        }
    }
    if (!sources.arguments_used) {
        sources.arguments_used = true;
        std::string joined;
        for (const std::string& a : sources.arguments) joined += a + " ";
        sources.arguments.clear();
        if (!joined.empty()) {
            copy_line(line, joined);
            sources.echo = std::string("COMMAND LINE: ") + line + "\n";
            return true;
        }
    }
    while (sources.depth > 0) {
        if (console::check_cancel()) {
            close_all_command_files();
            break;
        }
        Level& top = sources.levels[sources.depth - 1];
        char buffer[kFileLineSize];
        std::size_t n = 0;
        bool line_feed = false;
        int c = 0;
        // At most 299 characters with the line feed; a longer line comes in
        // pieces. A zero byte ends the line's text, as it would in the line
        // buffer, but the rest of the line is still read past.
        while (n + 1 < sizeof buffer && (c = std::getc(top.file)) != EOF) {
            buffer[n++] = static_cast<char>(c);
            if (c == '\n') {
                line_feed = true;
                break;
            }
        }
        if (n == 0) {
            std::fclose(top.file);
            top = Level{};
            --sources.depth;
            continue;
        }
        if (line_feed) --n;
        buffer[n] = 0;
        std::size_t text = std::strlen(buffer);
        sources.echo = std::string(top.name) + std::string(static_cast<std::size_t>(sources.depth), '>') +
                       std::string(buffer, text) + (line_feed ? "\n" : "");
        if (top.flags & kEcho) {
            console::console_write(sources.echo.c_str());
            sources.echo.clear();
        }
        std::memcpy(line, buffer, text + 1);
        return true;
    }
    return console::read_line(line, prompt);
}

CommandResult cmd_command_file(units::UnitRecord*, units::OpenUnit*, units::ConfigHeader&, uint16_t,
                               units::UnitTable&, units::OpenUnitTable&, const char*) {
    const ParsedArg* name = arg(0);
    const ParsedArg* keyword = arg(1);
    const FileKeyword* change = nullptr;
    if (keyword->kind != kAbsent) {
        change = keyword_lookup(keyword->text, kFileKeywords);
        if (!change) {
            command_error("INVALID KEYWORD FOR THIS COMMAND\a\n", keyword->text);
            return kFailed;
        }
    }
    FILE* file = std::fopen(name->text, "r");
    struct stat info {};
    if (file && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        // A directory opens for reading here but holds no lines.
        std::fclose(file);
        file = nullptr;
        errno = EISDIR;
    }
    if (!file) {
        command_error("CAN'T OPEN COMMAND FILE (%s)\a\n", name->text, std::strerror(errno));
        return kFailed;
    }
    if (sources.depth == kMaxLevels) {
        command_error("TOO MANY COMMAND FILES OPEN\a\n", nullptr);
        std::fclose(file);
        return kFailed;
    }
    Level& level = sources.levels[sources.depth];
    level.flags = sources.depth > 0 ? sources.levels[sources.depth - 1].flags : kEcho;
    if (change) {
        apply(level.flags, kQuiet, change->quiet);
        apply(level.flags, kEcho, change->echo);
    }
    level.file = file;
    std::snprintf(level.name, sizeof level.name, "%s", name->text);
    ++sources.depth;
    return kDone;
}

CommandResult cmd_quit(units::UnitRecord*, units::OpenUnit*, units::ConfigHeader&, uint16_t,
                       units::UnitTable&, units::OpenUnitTable&, const char*) {
    const ParsedArg* keyword = arg(0);
    if (keyword->kind == kAbsent) return kQuitAsk;
    const QuitKeyword* q = keyword_lookup(keyword->text, kQuitKeywords);
    if (!q) {
        command_error("INVALID KEYWORD FOR THIS COMMAND\a\n", keyword->text);
        return kFailed;
    }
    return q->code;
}

}  // namespace zv::interp
