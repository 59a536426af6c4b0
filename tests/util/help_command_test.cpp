// H's topic table: a topic seen once is reached again without a search, and
// a search goes on from the last topic noted, also once the table is full.
#include "util/help_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "support/test_session.h"

namespace zv::util {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 2;

TEST(HelpTopics, TableIsUsedAndSearchesGoOnFromItsEnd) {
    char dir_template[] = "/tmp/zv-help-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const std::string path = dir + "/ZARVO.HLP";
    std::string text;
    for (int i = 1; i <= 35; ++i) text += "#T" + std::to_string(i) + "\r\ntopic " + std::to_string(i) + "\r\n";
    std::ofstream(path, std::ios::binary) << text;

    testing::TestSession s;
    remember_program_path(s.utility_state.help, (dir + "/zv").c_str());
    const util::HelpState& help = s.utility_state.help;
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

    std::filesystem::remove_all(dir);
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
        char dir_template[] = "/tmp/zv-help-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        const std::string dir = dir_template;
        std::ofstream(dir + "/ZARVO.HLP", std::ios::binary) << c.file;
        testing::TestSession s;
        remember_program_path(s.utility_state.help, (dir + "/zv").c_str());
        // Twice: the second lookup goes by the topic table.
        for (int pass = 0; pass < 2; ++pass) {
            s.term.screen.clear();
            int result = s.run(kHelpCommand, c.topic);
            EXPECT_EQ(result == kDone ? s.term.screen : "failed", c.screen) << "pass " << pass;
        }
        std::filesystem::remove_all(dir);
    }
}

// A help file whose opening, reading or going back to a topic it passed
// fails: H says why, shows no topic as missing, and the next H reads the
// file again and finds it. The reader takes 4096 bytes at a time, so the
// third read lies in the topic's text.
TEST(HelpTopics, FailingReadsAreReportedAndTheNextHelpWorks) {
    char dir_template[] = "/tmp/zv-help-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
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
        {{platform::FileOp::open, EACCES}, "CANNOT OPEN HELP FILE \"ZARVO.HLP\" (Permission denied)\a\r\n"},
        {{platform::FileOp::read, EIO}, reading},
        {{platform::FileOp::read, EIO, 1}, reading},
        {{platform::FileOp::read, EIO, 2}, reading},
        {{platform::FileOp::seek, EIO}, reading, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screen);
        testing::TestSession s;
        s.term.scripted = true;
        remember_program_path(s.utility_state.help, (dir + "/zv").c_str());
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
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zv::util
