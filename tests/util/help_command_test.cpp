// H's topic table: a topic seen once is reached again without a search, and
// a search goes on from the last topic noted, also once the table is full.
#include "util/help_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace zv::util {
namespace {

// The session's program stands in `dir`, where H looks first for its file.
void program_in(test_support::TestSession& s, const std::string& dir) {
    remember_program_path(s.states.get<util::UtilityState>().help, (dir + "/zv").c_str());
}

constexpr int kDone = 0;
constexpr int kFailed = 2;

TEST(HelpTopics, TableIsUsedAndSearchesGoOnFromItsEnd) {
    const test_support::TempDir temp("zv-help");
    const std::string& dir = temp.path();
    const std::string path = dir + "/ZARVO.HLP";
    std::string text;
    for (int i = 1; i <= 35; ++i) text += "#T" + std::to_string(i) + "\r\ntopic " + std::to_string(i) + "\r\n";
    std::ofstream(path, std::ios::binary) << text;

    test_support::TestSession s;
    program_in(s, dir);
    const util::HelpState& help = s.states.get<util::UtilityState>().help;
    auto shows = [&](const char* topic) {
        s.term.screen.clear();
        int result = s.run(kHelpCommand, topic);
        return result == kDone ? s.term.screen : "failed";
    };

    EXPECT_EQ(shows("t2"), "topic 2\r\n");
    ASSERT_EQ(help.topic_count, 3);  // T1 on the way, T3 where T2 ends
    // The open file is changed in place, T2 renamed X2: the table still
    // knows T2's place, and a search starts after the last topic noted, so
    // it never sees X2.
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(text.find("#T2\r")));
        f << "#X2";
    }
    EXPECT_EQ(shows("T2"), "topic 2\r\n");
    EXPECT_EQ(help.topic_count, 3);  // T3, passed again, is not noted twice
    EXPECT_EQ(shows("X2"), "failed");

    EXPECT_EQ(shows("T35"), "topic 35\r\n");
    ASSERT_EQ(help.topic_count, 30);
    EXPECT_STREQ(help.topics[29].name, "T30");
    EXPECT_EQ(shows("T31"), "topic 31\r\n");
    EXPECT_EQ(help.topic_count, 30);
    EXPECT_EQ(s.run(kHelpCommand, "T36"), kFailed);
}

// Zero bytes in a help file: the text around one is still shown with its
// line end, and a header whose name holds one names no topic (a lookup of
// what comes before the zero must not find it) but still ends the topic.
TEST(HelpTopics, ZeroBytesInTheFile) {
    struct Case {
        const char* name;
        std::string file;
        const char* topic;
        const char* screen;  // "failed" when the topic is not found
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"text around a zero", "#A\nab\0cd\nnext\n"s, "A", "abcd\r\nnext\r\n"},
        {"a line of a zero alone", "#A\n\0\nnext\n"s, "A", "\r\nnext\r\n"},
        {"name with a zero is no topic", "#B\0\nfrom B0\n"s, "B", "failed"},
        {"and is not found later", "#B\0\nx\n#B\nfrom B\n"s, "B", "from B\r\n"},
        {"but ends the topic before it", "#A\nfrom A\n#B\0\nfrom B0\n"s, "A", "from A\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test_support::TempDir temp("zv-help");
        const std::string& dir = temp.path();
        std::ofstream(dir + "/ZARVO.HLP", std::ios::binary) << c.file;
        test_support::TestSession s;
        program_in(s, dir);
        // Twice: the second lookup goes by the topic table.
        for (int pass = 0; pass < 2; ++pass) {
            s.term.screen.clear();
            int result = s.run(kHelpCommand, c.topic);
            EXPECT_EQ(result == kDone ? s.term.screen : "failed", c.screen) << "pass " << pass;
        }
    }
}

// A help file whose opening, reading or going back to a topic it passed
// fails: H says why, shows no topic as missing, and the next H reads the
// file again and finds it. The reader takes 4096 bytes at a time, so the
// third read lies in the topic's text.
TEST(HelpTopics, FailingReadsAreReportedAndTheNextHelpWorks) {
    const test_support::TempDir temp("zv-help");
    const std::string& dir = temp.path();
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "topic B\n";
    std::ofstream(dir + "/ZARVO.HLP", std::ios::binary) << std::string(4000, ';') + "\n#B\n" + text;
    const std::string shown = "topic B\r\ntopic B\r\n";
    const std::string reading = "ERROR READING HELP FILE \"ZARVO.HLP\" (Input/output error)\a\r\n";
    const struct {
        platform::FileFault fault;
        std::string screen;
        bool seen = false;  // the topic was shown once before: its place is known
    } rows[] = {
        {{platform::FileOp::kOpen, EACCES}, "CANNOT OPEN HELP FILE \"ZARVO.HLP\" (Permission denied)\a\r\n"},
        {{platform::FileOp::kRead, EIO}, reading},
        {{platform::FileOp::kRead, EIO, 1}, reading},
        {{platform::FileOp::kRead, EIO, 2}, reading},
        {{platform::FileOp::kSeek, EIO}, reading, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screen);
        test_support::TestSession s;
        s.term.scripted = true;
        program_in(s, dir);
        if (row.seen) {
            ASSERT_EQ(s.run(kHelpCommand, "B"), kDone);
            s.term.screen.clear();
        }
        platform::inject_file_fault(row.fault);
        EXPECT_EQ(s.run(kHelpCommand, "B"), kFailed);
        platform::clear_file_faults();
        const std::string& screen = s.term.screen;
        EXPECT_EQ(screen.substr(screen.size() - std::min(screen.size(), row.screen.size())), row.screen);
        EXPECT_EQ(screen.find("SORRY"), std::string::npos);
        s.term.screen.clear();
        EXPECT_EQ(s.run(kHelpCommand, "B"), kDone);
        EXPECT_EQ(s.term.screen.substr(0, shown.size()), shown);
    }
}

// A help file in a directory of its own, found beside the program.
struct HelpDir {
    test_support::TempDir temp{"zv-help"};
    const std::string dir = temp.path();
    explicit HelpDir(const std::string& text) { temp.make("ZARVO.HLP", text); }
};

const std::string kMore = "-- MORE -- (Press SPACE or ESC)\r" + std::string(79, ' ') + "\r";

// Lines "first" to "last" of the file, one number a line.
std::string numbered(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text += std::to_string(i) + "\n";
    return text;
}
std::string shown(int first, int last) {
    std::string screen;
    for (int i = first; i <= last; ++i) screen += std::to_string(i) + "\r\n";
    return screen;
}
// Lines 1 to 22 in pages of `size`, the MORE prompt between them.
std::string pages_of(int size) {
    std::string screen;
    for (int first = 1; first <= 22; first += size)
        screen += (first > 1 ? kMore : "") + shown(first, std::min(22, first + size - 1));
    return screen;
}

// On a terminal of fewer than 25 rows a page also breaks after rows - 3
// lines (at least one): before the line that would not fit, so that a
// page of the file that fits whole is not followed by an empty one. From
// 25 rows on, and for a script, the pages are the file's. The height is
// read at each page. The file's pages here: 22 lines, then 3.
TEST(HelpPages, ShortWindowBreaksPagesToFit) {
    HelpDir help("#A\n" + numbered(1, 22) + "#\n" + numbered(23, 25));
    const std::string second = kMore + shown(23, 25);
    const struct {
        std::vector<int> rows;  // the window's height at each reading
        std::string screen;
        std::size_t readings;
    } cases[] = {
        {{}, pages_of(22) + second, 0},  // a script
        {{25}, pages_of(22) + second, 2},
        {{24}, pages_of(21) + second, 3},
        {{12}, pages_of(9) + second, 4},
        {{6}, pages_of(3) + second, 9},  // the second page fits exactly
        {{4}, pages_of(1) + kMore + shown(23, 23) + kMore + shown(24, 24) + kMore + shown(25, 25), 25},
        {{3}, pages_of(1) + kMore + shown(23, 23) + kMore + shown(24, 24) + kMore + shown(25, 25), 25},
        // Made taller after the first page, and short again after the second.
        {{12, 30, 5}, shown(1, 9) + kMore + shown(10, 22) + kMore + shown(23, 24) + kMore + shown(25, 25), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.empty() ? 0 : c.rows.front());
        test_support::TestSession s;
        program_in(s, help.dir);
        s.term.scripted = c.rows.empty();
        s.term.window_rows = c.rows;
        s.term.type(std::string(30, ' '));
        EXPECT_EQ(s.run(kHelpCommand, "A"), kDone);
        EXPECT_EQ(s.term.screen, c.screen);
        EXPECT_EQ(s.term.rows_read, c.readings);
    }
}

// A line of more than a piece that a short page breaks: the rest goes on
// at the start of the next page, not after the prompt.
TEST(HelpPages, BreakInALongLineStartsTheNextPageOnALine) {
    HelpDir help("#A\n" + std::string(100, 'x') + "\n");
    test_support::TestSession s;
    program_in(s, help.dir);
    s.term.window_rows = {4};
    s.term.type(" ");
    EXPECT_EQ(s.run(kHelpCommand, "A"), kDone);
    EXPECT_EQ(s.term.screen, std::string(80, 'x') + "\r\n" + kMore + std::string(20, 'x') + "\r\n");
}

// Notes about the window wait while a page's text is drawn; they may come
// at a page's prompt and after the topic, whichever way it ends.
TEST(HelpPages, NotesWaitWhileAPageIsDrawn) {
    HelpDir help("#A\n1\n2\n3\n#\n4\n#B\n");
    const struct {
        std::vector<int> rows;
        std::string keys;
        std::string screen;
    } cases[] = {
        {{}, " ", "{HOLD}1\r\n2\r\n3\r\n{LET GO}" + kMore + "{HOLD}4\r\n{LET GO}"},
        {{5}, " \x1b", "{HOLD}1\r\n2\r\n{LET GO}" + kMore + "{HOLD}3\r\n{LET GO}" + kMore + "{HOLD}{LET GO}"},
    };
    for (const auto& c : cases) {
        test_support::TestSession s;
        program_in(s, help.dir);
        s.term.window_rows = c.rows;
        s.term.record_holds = true;
        s.term.type(c.keys);
        EXPECT_EQ(s.run(kHelpCommand, "A"), kDone);
        EXPECT_EQ(s.term.screen, c.screen);
        EXPECT_FALSE(s.term.notes_held);
    }
}

// No help file anywhere: one line on standard error names every place
// looked in, in order, after the error.
TEST(HelpPlaces, NoneFoundNamesEveryPlaceLookedIn) {
    HelpDir empty("");
    std::filesystem::remove(empty.dir + "/ZARVO.HLP");
    std::filesystem::create_directory(empty.dir + "/here");
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(empty.dir + "/here");
    const char* saved = std::getenv("PATH");
    const std::string old_path = saved ? saved : "";
    setenv("PATH", (empty.dir + "/none:" + empty.dir).c_str(), 1);
    test_support::TestSession s;
    program_in(s, empty.dir + "/bin");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(s.run(kHelpCommand, ""), kFailed);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    if (saved) setenv("PATH", old_path.c_str(), 1);
    else unsetenv("PATH");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(s.term.screen, "CANNOT OPEN HELP FILE \"ZARVO.HLP\" (No such file or directory)\a\r\n");
    // The test program's own directory stands for the program's.
    const std::string own = platform::running_program_directory();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(errors, "zv: looked for ZARVO.HLP in " + empty.dir + "/bin/, " + empty.dir + "/bin/../share/zv/, " + own +
                          ", " + own + "../share/zv/, ./, " + empty.dir + "/none/, " + empty.dir + "/\n");
}

}  // namespace
}  // namespace zv::util
