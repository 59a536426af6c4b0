// The help file as shipped, asked of the viewer: H for every command and for
// every topic a page of the file points to shows that topic's first page;
// and every line and page fits the screen the viewer uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "main/command_table.h"
#include "support/test_session.h"
#include "util/help_command.h"

namespace {

constexpr std::size_t kMaxLine = 79;      // the viewer reads 80 with the line end
constexpr std::size_t kMaxPage = 22;      // rows left beside the command and the MORE prompt
constexpr std::size_t kMaxTopicName = 4;  // a longer "#name" is not a topic
const std::string kMore = "-- MORE -- (Press SPACE or ESC)\r" + std::string(79, ' ') + "\r";

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string help_file_bytes() {
    std::ifstream in(ZV_HELP_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Topic requests written in a text: words such as HD, H?, HNUM or HELP,
// that is H and a name of 1 to 4 characters; outside the overview only
// those after "see".
std::vector<std::string> requests_in(const std::vector<std::string>& lines, bool only_after_see) {
    std::vector<std::string> found;
    std::string previous;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        for (std::string word; words >> word; previous = word) {
            if (!word.empty() && word.front() == '(') word.erase(0, 1);
            while (!word.empty() && std::string(",.;:)").find(word.back()) != std::string::npos) word.pop_back();
            if (only_after_see && upper(previous) != "SEE" && upper(previous) != "(SEE") continue;
            if (word.size() < 2 || word.size() > kMaxTopicName + 1 || word[0] != 'H') continue;
            bool name = true;
            for (char c : word.substr(1))
                name = name &&
                       (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                        std::string("?@!=").find(c) != std::string::npos);
            if (name) found.push_back(word.substr(1));
        }
    }
    return found;
}

// The first page of a topic as the file has it: the lines after the line
// "#name" up to the next line that starts with "#", each ending in CR LF,
// and the MORE prompt (answered with Escape) when a page break follows.
std::string first_page(const std::vector<std::string>& lines, const std::string& name) {
    std::size_t at = 0;
    while (at < lines.size() && upper(lines[at]) != "#" + upper(name)) ++at;
    if (at == lines.size()) return "<no line #" + name + " in the file>";
    std::string page;
    for (++at; at < lines.size() && (lines[at].empty() || lines[at][0] != '#'); ++at) page += lines[at] + "\r\n";
    if (at < lines.size() && lines[at] == "#") page += kMore;
    return page;
}

TEST(HelpFile, TheViewerShowsEveryCommandAndEveryTopicTheFilePointsTo) {
    const std::string bytes = help_file_bytes();
    ASSERT_FALSE(bytes.empty()) << "cannot read " << ZV_HELP_FILE;
    const std::vector<std::string> lines = lines_of(bytes);

    // The overview runs from "#elp" to the first topic after it, across its
    // page breaks; every other page points on with "see H...".
    std::vector<std::string> overview, others;
    bool in_overview = false;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '#' && line != "#") in_overview = upper(line) == "#ELP";
        (in_overview ? overview : others).push_back(line);
    }
    std::vector<std::string> wanted;
    // Every command of the program has a topic of its own.
    for (const zv::interp::CommandDescriptor* command : zv::app::all_commands())
        wanted.emplace_back(1, command->letter);
    for (const std::string& name : requests_in(overview, false)) wanted.push_back(name);
    for (const std::string& name : requests_in(others, true)) wanted.push_back(name);
    // The overview is how the other topics are found: it names each of them.
    const std::vector<std::string> named = requests_in(overview, false);
    for (const std::string& line : lines) {
        const std::string name = line.size() > 2 && line[0] == '#' ? upper(line.substr(1)) : "";
        if (name.empty() || name == "ELP") continue;
        EXPECT_NE(std::find_if(named.begin(), named.end(), [&](const std::string& n) { return upper(n) == name; }),
                  named.end())
            << "the overview does not name topic " << name;
    }

    zv::test_support::TestSession s;
    s.term.scripted = true;  // a key waiting for the MORE prompt is no type-ahead for the search to drop
    const std::string file = ZV_HELP_FILE;
    zv::util::remember_program_path(s.states.get<zv::util::UtilityState>().help,
                                    (file.substr(0, file.rfind('/') + 1) + "zv").c_str());
    auto shows = [&](const std::string& topic) {
        s.term.screen.clear();
        s.term.keys.clear();
        s.term.type("\x1b");  // stops at the first page break
        const int result = s.run(zv::util::kHelpCommand, topic);
        return result == 0 ? s.term.screen : "failed: " + s.term.screen;
    };
    // H alone and HELP are the overview.
    EXPECT_EQ(shows(""), first_page(lines, "elp"));
    EXPECT_EQ(shows("ELP"), first_page(lines, "elp"));
    std::set<std::string> asked;
    for (const std::string& name : wanted) {
        if (!asked.insert(upper(name)).second) continue;
        SCOPED_TRACE("H" + name);
        EXPECT_EQ(shows(name), first_page(lines, name));
        EXPECT_EQ(shows(lower(name)), first_page(lines, name));
    }
}

TEST(HelpFile, EveryLineAndPageFitsTheScreen) {
    const std::string bytes = help_file_bytes();
    ASSERT_FALSE(bytes.empty()) << "cannot read " << ZV_HELP_FILE;
    EXPECT_EQ(bytes.back(), '\n') << "the last line has no line end";
    const std::vector<std::string> lines = lines_of(bytes);

    std::set<std::string> seen;
    std::size_t page = 0;
    bool in_topic = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t number = i + 1;
        EXPECT_LE(line.size(), kMaxLine) << "line " << number << " is too long";
        for (char c : line) {
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E)
                << "line " << number << " holds the byte " << static_cast<int>(static_cast<unsigned char>(c));
        }
        if (!line.empty() && line[0] == '#') {
            if (line != "#") {
                const std::string name = line.substr(1);
                EXPECT_LE(name.size(), kMaxTopicName) << "#" << name << " is no topic: the viewer never finds it";
                EXPECT_EQ(name.find(' '), std::string::npos) << "#" << name << ": H cannot ask for a name with a blank";
                EXPECT_TRUE(seen.insert(upper(name)).second) << "topic " << name << " twice";
            }
            in_topic = true;
            page = 0;
        } else if (in_topic) {
            EXPECT_LE(++page, kMaxPage) << "the page that line " << number << " is on is too tall";
        }
    }
}

}  // namespace
