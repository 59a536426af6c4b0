// The help file as shipped: every command and every topic the overview names
// has its topic, and every line and page fits the screen the viewer uses.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxLine = 79;      // the viewer reads 80 with the line end
constexpr std::size_t kMaxPage = 22;      // rows left beside the command and the MORE prompt
constexpr std::size_t kMaxTopicName = 4;  // a longer "#name" is not a topic
constexpr char kCommandLetters[] = "PUTFLDSE@W?H!RCAMQKZ=";

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct HelpFile {
    std::string bytes;
    std::vector<std::string> lines;
    std::map<std::string, std::string> topics;  // upper-case name -> text, page breaks included
    std::vector<std::string> names;             // as written, in file order
};

HelpFile read_help_file() {
    HelpFile help;
    std::ifstream in(ZV_HELP_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    help.bytes = text.str();
    std::istringstream lines(help.bytes);
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        help.lines.push_back(line);
        if (line.size() > 1 && line[0] == '#') {
            help.names.push_back(line.substr(1));
            current = upper(line.substr(1));
            help.topics[current];
        } else if (!current.empty()) {
            help.topics[current] += line + "\n";
        }
    }
    return help;
}

// Topic requests written in a text: words such as HD, H?, HNUM or HELP,
// that is H and a name of 1 to 4 characters.
std::vector<std::string> requests_in(const std::string& text, bool only_after_see) {
    std::vector<std::string> found;
    std::istringstream words(text);
    std::string previous;
    for (std::string word; words >> word; previous = word) {
        if (!word.empty() && word.front() == '(') word.erase(0, 1);
        while (!word.empty() && std::string(",.;:)").find(word.back()) != std::string::npos) word.pop_back();
        if (only_after_see && upper(previous) != "SEE" && upper(previous) != "(SEE") continue;
        if (word.size() < 2 || word.size() > kMaxTopicName + 1 || word[0] != 'H') continue;
        bool name = true;
        for (char c : word.substr(1))
            name = name && (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                            std::string("?@!=").find(c) != std::string::npos);
        if (name) found.push_back(upper(word.substr(1)));
    }
    return found;
}

TEST(HelpFile, EveryCommandAndEveryNamedTopicIsThere) {
    const HelpFile help = read_help_file();
    ASSERT_FALSE(help.bytes.empty()) << "cannot read " << ZV_HELP_FILE;

    std::set<std::string> seen;
    for (const std::string& name : help.names) {
        EXPECT_LE(name.size(), kMaxTopicName) << "#" << name << " is no topic: the viewer never finds it";
        EXPECT_EQ(name.find(' '), std::string::npos) << "#" << name << ": H cannot ask for a name with a blank";
        EXPECT_TRUE(seen.insert(upper(name)).second) << "topic " << name << " twice";
    }

    ASSERT_TRUE(help.topics.count("ELP")) << "H alone shows topic elp";
    for (const char* c = kCommandLetters; *c; ++c) {
        EXPECT_TRUE(help.topics.count(std::string(1, *c))) << "no topic for command " << *c;
    }

    // The overview is how the other topics are found: it names each of
    // them, and each name it gives, or any other topic points to, exists.
    const std::vector<std::string> named = requests_in(help.topics.at("ELP"), false);
    const std::set<std::string> in_overview(named.begin(), named.end());
    for (const auto& [name, text] : help.topics) {
        if (name != "ELP" && name.size() > 1) {
            EXPECT_TRUE(in_overview.count(name)) << "the overview does not name topic " << name;
        }
        std::vector<std::string> wanted = requests_in(text, name != "ELP");
        for (const std::string& request : wanted) {
            EXPECT_TRUE(help.topics.count(request)) << "topic " << name << " points to H" << request
                                                    << ", which does not exist";
        }
    }
}

TEST(HelpFile, EveryLineAndPageFitsTheScreen) {
    const HelpFile help = read_help_file();
    ASSERT_FALSE(help.bytes.empty()) << "cannot read " << ZV_HELP_FILE;
    EXPECT_EQ(help.bytes.back(), '\n') << "the last line has no line end";

    std::size_t page = 0;
    bool in_topic = false;
    for (std::size_t i = 0; i < help.lines.size(); ++i) {
        const std::string& line = help.lines[i];
        const std::size_t number = i + 1;
        EXPECT_LE(line.size(), kMaxLine) << "line " << number << " is too long";
        for (char c : line) {
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "line " << number << " holds the byte "
                                                << static_cast<int>(static_cast<unsigned char>(c));
        }
        if (!line.empty() && line[0] == '#') {
            in_topic = true;
            page = 0;
        } else if (in_topic) {
            EXPECT_LE(++page, kMaxPage) << "the page that line " << number << " is on is too tall";
        }
    }
}

}  // namespace
