#include "util/help_command.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "interp/args.h"
#include "interp/error_report.h"
#include "interp/interpreter.h"
#include "platform/files.h"
#include "platform/warning.h"

namespace zv::util {

namespace {

using interp::CommandResult;

constexpr char kHelpFile[] = "ZARVO.HLP";
// Lines are read in pieces of at most this many characters, the line end
// included; each piece counts as a line of its own.
constexpr std::size_t kPieceLimit = 80;
// A search through a long file polls for Ctrl-C at every this many bytes.
constexpr uint64_t kPollEvery = 8192;

struct Piece {
    char text[kPieceLimit + 1];
    std::size_t length;
    bool has_line_end;
    bool failed;  // reading failed or was cancelled

    bool is_control() const { return text[0] == '#'; }
    // The name after "#", without the line end.
    std::size_t name_length() const { return length - 1 - (has_line_end ? 1 : 0); }
    const char* name() const { return text + 1; }
    // A name of 1 to 4 characters; one with a zero byte in it could never
    // be asked for, nor kept in the table as it is.
    bool names_topic() const {
        std::size_t n = name_length();
        return n > 0 && n <= kHelpTopicName && std::memchr(name(), 0, n) == nullptr;
    }
};

// False at the end of the file, or when it cannot be read on (failed).
bool read_piece(platform::TextFile& file, Piece& piece) {
    piece.length = 0;
    piece.has_line_end = false;
    piece.failed = false;
    while (piece.length < kPieceLimit) {
        int c = file.get();
        if (c == platform::TextReader::kError) piece.failed = true;
        if (c < 0) break;
        piece.text[piece.length++] = static_cast<char>(c);
        if (c == '\n') {
            piece.has_line_end = true;
            break;
        }
    }
    piece.text[piece.length] = 0;
    return piece.length > 0 && !piece.failed;
}

int find_in_table(const HelpState& help, const char* name, std::size_t length) {
    for (int i = 0; i < help.topic_count; ++i) {
        const char* known = help.topics[static_cast<std::size_t>(i)].name;
        if (std::strlen(known) == length && strncasecmp(known, name, length) == 0) return i;
    }
    return -1;
}

// A topic passed on the way is noted while the table has room. A name seen
// before keeps its first place: only that one can be found by name.
void note_topic(HelpState& help, const char* name, std::size_t length, uint64_t position) {
    if (help.topic_count >= kHelpTopics || find_in_table(help, name, length) >= 0) return;
    HelpTopic& topic = help.topics[static_cast<std::size_t>(help.topic_count++)];
    std::memcpy(topic.name, name, length);
    topic.name[length] = 0;
    topic.position = position;
}

// The directories the help file is looked for in, in order: beside the
// program as it was started (the build copies the file beside build/zv);
// the shared data of its prefix, where an installed program keeps it
// (/usr/bin/zv reads /usr/share/zv/ZARVO.HLP; started by a bare name, the
// program's directory is the one PATH led the shell to); the same two for
// the program's own file, for a program started through a link (one in
// ~/bin to where it is installed or built); then the current directory and
// PATH.
std::vector<std::string> help_places(const std::string& program_path) {
    std::vector<std::string> candidates;
    const std::size_t slash = program_path.rfind('/');
    if (slash != std::string::npos) candidates.push_back(program_path.substr(0, slash + 1));
    const std::string dir = platform::program_directory(program_path.c_str());
    if (!dir.empty()) candidates.push_back(dir + "../share/zv/");
    const std::string own = platform::running_program_directory();
    if (!own.empty()) {
        candidates.push_back(own);
        candidates.push_back(own + "../share/zv/");
    }
    candidates.push_back("./");
    for (const std::string& entry : platform::path_directories()) candidates.push_back(entry);
    return candidates;
}

// The first of the places that opens; a directory met again under another
// name is looked in once. Otherwise false, with the reason the first one
// that holds a file of that name gave (a directory, no permission), or "No
// such file or directory", and the places looked in, in `looked`.
bool open_help_file(console::Console& con, HelpState& help, std::string& error, std::string& looked) {
    auto file = std::make_unique<platform::TextFile>();
    // A FIFO may keep its text waiting.
    file->set_cancel_poll([&con] { return console::check_cancel(con); },
                          [&con] { return console::check_cancel_unfed(con); });
    const std::string missing = platform::error_text(ENOENT);
    error.clear();
    looked.clear();
    std::vector<std::string> tried;
    for (const std::string& place : help_places(help.program_path)) {
        bool seen = false;
        for (const std::string& before : tried) seen = seen || platform::same_place(before, place);
        if (seen) continue;
        tried.push_back(place);
        std::string reason;
        if (file->open((place + kHelpFile).c_str(), reason)) {
            help.file = std::move(file);
            return true;
        }
        if (error.empty() && reason != missing) error = reason;
        looked += (looked.empty() ? "" : ", ") + place;
    }
    if (error.empty()) error = missing;
    return false;
}

enum class Search { kFound, kMissing, kFailed, kCancelled };

// Whether the operator cancels, asked once every kPollEvery bytes read: a
// help file can be gigabytes long, or a device that never ends.
struct ReadPoll {
    uint64_t at;
    bool cancels(console::Console& con, const platform::TextFile& file) {
        if (file.position() < at) return false;
        at = file.position() + kPollEvery;
        return console::check_cancel(con);
    }
};

// How a read of the help file that gave up ended.
Search stopped(const platform::TextFile& file) { return file.cancelled() ? Search::kCancelled : Search::kFailed; }

// Leaves the file at the start of the topic's text.
Search find_topic(console::Console& con, HelpState& help, const char* name) {
    platform::TextFile& file = *help.file;
    const std::size_t length = std::strlen(name);
    int known = find_in_table(help, name, length);
    if (known >= 0)
        return file.seek(help.topics[static_cast<std::size_t>(known)].position) ? Search::kFound : Search::kFailed;
    // Every topic before the last one noted is in the table already. A
    // file that cannot be gone back in is not one without the topic.
    if (!file.seek(help.topic_count > 0 ? help.topics[static_cast<std::size_t>(help.topic_count - 1)].position : 0))
        return Search::kFailed;
    ReadPoll poll{file.position() + kPollEvery};
    Piece piece;
    while (read_piece(file, piece)) {
        if (poll.cancels(con, file)) return Search::kCancelled;
        if (!piece.is_control()) continue;
        if (!piece.names_topic()) continue;
        std::size_t n = piece.name_length();
        note_topic(help, piece.name(), n, file.position());
        if (n == length && strncasecmp(piece.name(), name, n) == 0) return Search::kFound;
    }
    return piece.failed ? stopped(file) : Search::kMissing;
}

// At a page break: false when the operator stops the topic.
bool more(console::Console& con) {
    console::take_resumed(con);  // the page was shown after it
    for (;;) {
        console::console_print(con, "-- MORE -- (Press SPACE or ESC)");
        // Stopped and continued meanwhile (kResumed, no key code), the
        // prompt is shown again below what the shell wrote.
        int code = console::wait_key_or_resume(con) & 0xFF;
        console::console_print(con, "\r%79s\r", "");
        if (code == console::kCharEscape) return false;
        if (code == console::kCharCtrlC) {
            console::console_print(con, "[CANCELLED]\n");
            return false;
        }
        if (code == ' ') return true;
    }
}

// The file's pages are made for a screen of 25 rows: up to 22 lines, the
// prompt, and the command line above them.
constexpr int kFullScreenRows = 25;
// Rows a short window keeps beside a page: the MORE prompt and the lines
// above the page that stay in sight (the command line; a note about the
// window).
constexpr int kRowsBesidePage = 3;

// How many lines a page may hold before the viewer breaks it itself: in a
// window too short for the file's pages, what fits; 0 for no limit.
// Asked at the start of every page, so that a resized window counts from
// the next one.
int page_limit(console::Console& con) {
    const int rows = con.terminal.rows();
    if (rows <= 0 || rows >= kFullScreenRows) return 0;
    return std::max(1, rows - kRowsBesidePage);
}

// Notes about the terminal (a window too narrow) wait while the text of a
// page is drawn, and are shown at its prompt or after the topic.
struct HeldNotes {
    platform::Terminal& terminal;
    explicit HeldNotes(platform::Terminal& t) : terminal(t) { terminal.hold_notes(true); }
    ~HeldNotes() { terminal.hold_notes(false); }
    HeldNotes(const HeldNotes&) = delete;
    HeldNotes& operator=(const HeldNotes&) = delete;
};

// more() between two pages, with the notes let go meanwhile.
bool next_page(console::Console& con) {
    con.terminal.hold_notes(false);
    const bool goes_on = more(con);
    con.terminal.hold_notes(true);
    return goes_on;
}

Search show_topic(console::Console& con, HelpState& help) {
    platform::TextFile& file = *help.file;
    HeldNotes held(con.terminal);
    ReadPoll poll{file.position() + kPollEvery};
    Piece piece;
    bool line_open = false;
    int limit = page_limit(con);
    int lines = 0;  // on this page
    while (read_piece(file, piece)) {
        if (poll.cancels(con, file)) return Search::kCancelled;
        if (!piece.is_control()) {
            // The break comes before a line that would not fit, so that a
            // page of the file that fits whole is not followed by an empty one.
            if (limit > 0 && lines == limit) {
                if (line_open) console::console_new_line(con);
                if (!next_page(con)) return Search::kFound;
                limit = page_limit(con);
                lines = 0;
            }
            ++lines;
            // A zero byte in the file must not cut the rest of the line (and
            // its line end) off: the text around it is shown.
            for (std::size_t at = 0; at < piece.length; at += std::strlen(piece.text + at) + 1)
                console::console_write(con, piece.text + at);
            line_open = !piece.has_line_end;
            continue;
        }
        std::size_t n = piece.name_length();
        if (n == 0) {
            if (!next_page(con)) return Search::kFound;
            limit = page_limit(con);
            lines = 0;
            continue;
        }
        // The next topic's header ends this one.
        if (piece.names_topic()) note_topic(help, piece.name(), n, file.position());
        return Search::kFound;
    }
    // A last line without its line end must not run into the prompt.
    if (line_open) console::console_new_line(con);
    return piece.failed ? stopped(file) : Search::kFound;
}

// The next H looks for the file again and reads it from its start.
void forget_help_file(HelpState& help) {
    help.file.reset();
    help.topic_count = 0;
}

}  // namespace

void remember_program_path(HelpState& help, const char* path) { help.program_path = path ? path : ""; }

namespace {

enum HelpArg { kHelpTopic, kHelpArgs };

CommandResult cmd_help(interp::CommandContext& ctx) {
    HelpState& help = ctx.states.get<UtilityState>().help;
    const interp::ParsedArg* topic = ctx.arg(kHelpTopic);
    // H alone is the topic "elp", so that H and HELP show the same.
    const bool given = interp::given(topic);
    const char* name = given ? topic->text : "elp";
    if (!help.file) {
        std::string error;
        std::string looked;
        if (!open_help_file(ctx.console, help, error, looked)) {
            interp::command_error(ctx.interp, nullptr, "CANNOT OPEN HELP FILE \"%s\" (%s)\a\n", kHelpFile,
                                  error.c_str());
            // Every place looked in, after the error that names the file.
            ctx.console.terminal.flush();
            platform::warn(std::string("looked for ") + kHelpFile + " in " + looked);
            return CommandResult::kFailed;
        }
    }
    Search search = find_topic(ctx.console, help, name);
    if (search == Search::kFound) search = show_topic(ctx.console, help);
    platform::TextFile& file = *help.file;
    if (search == Search::kFailed || search == Search::kCancelled) {
        // The text that cannot be read now may be there for the next H.
        if (search == Search::kFailed)
            interp::command_error(ctx.interp, nullptr, "ERROR READING HELP FILE \"%s\" (%s)\a\n", kHelpFile,
                                  file.error().c_str());
        forget_help_file(help);
        return CommandResult::kFailed;
    }
    // A FIFO or a device is read once, front to back: the next H opens it
    // again, and its places are not kept.
    if (!file.is_regular()) forget_help_file(help);
    if (search == Search::kMissing) {
        interp::command_error(ctx.interp, given ? topic->text : "", "SORRY, NO HELP IS AVAILABLE ON THAT SUBJECT\a\n");
        return CommandResult::kFailed;
    }
    return CommandResult::kDone;
}

}  // namespace

constexpr interp::CommandDescriptor kHelpCommand{'H', false, cmd_help, "k", "H<topic>        help on a topic"};
static_assert(interp::spec_positions(kHelpCommand.spec) == kHelpArgs);

}  // namespace zv::util
