// The examples of the README, the manual page and the help file, each run
// as written on simulated units in a directory of its own with the files it
// names. An example that ends in an error, or a line that is no command,
// fails; so does an example that no rule below can run and that is not
// listed among the few that are not run.
//
// What counts as an example:
//   README     the indented blocks (not those of Set-up, Installing and
//              Performance, which build, install and measure the program)
//   zv.1       the .EX blocks
//   ZARVO.HLP  the lines after "Examples:" or "Example:": items apart by
//              three blanks or more, or a list of one a line, each
//              followed by two blanks or more and what it does
// Each one runs as:
//   a session  lines after a PnUn> prompt are typed; a block that starts
//              with the banner must come out exactly as shown
//   a Makefile a "target:" line with recipe lines: make runs it
//   a shell    any line that runs zv: sh -e runs the block
//   commands   anything else is zv command lines, typed after a T27512 on
//              units P1U0 to P1U3, and then an Enter (which ends a byte by
//              byte edit); a K definition is also used once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/intel_hex.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using zv::test_support::intel_hex;
using zv::test_support::TempDir;

enum class Kind { kSession, kMakefile, kShell, kCommands };

struct Example {
    std::string where;  // file:line, for the failure message
    std::vector<std::string> lines;
};

// Examples that are not zv command lines and cannot run here.
struct NotRun {
    const char* first_line;  // how the example's first line starts
    const char* why;
};
constexpr NotRun kNotRun[] = {
    {"zv [option]", "the synopsis"},
    {"P1:U0     P1:U1", "a screen of the monitor"},
    {"ZVLOCKS=/tmp/zv.locks zv", "two terminals, one of them writing /tmp"},
    {"srec_cat fw.bin", "needs srec_cat; the srec_cat load test runs these options"},
    {"sudo modprobe", "loads kernel modules"},
    {"zv P1 U0 T27512 Lfirm.hex,,,,2 U1 T27512 Lfirm.hex,1,,,2 BR", "watches until Escape, as tests/build_loop do"},
};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// ---------------------------------------------------------------------------
// Finding the examples

std::vector<Example> readme_examples(const std::string& path) {
    const std::vector<std::string> lines = split_lines(read_text(path));
    std::vector<Example> found;
    bool skipped_section = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (starts_with(line, "## "))
            skipped_section = starts_with(line, "## Set-up") || starts_with(line, "## Install") ||
                              starts_with(line, "## Performance");
        const bool indented = starts_with(line, "    ") || starts_with(line, "\t");
        if (!indented || skipped_section || (i > 0 && !lines[i - 1].empty())) continue;
        Example e{path + ":" + std::to_string(i + 1), {}};
        // A blank line inside a block belongs to it when the block goes on.
        for (; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            if (starts_with(l, "    ")) e.lines.push_back(l.substr(4));
            else if (starts_with(l, "\t")) e.lines.push_back(l);  // a Makefile's recipe keeps its tab
            else if (l.empty() && i + 1 < lines.size() && starts_with(lines[i + 1], "    ")) e.lines.push_back("");
            else break;
        }
        found.push_back(e);
    }
    return found;
}

// The text of a roff line as it is shown.
std::string unroff(std::string s) {
    const std::pair<const char*, const char*> escapes[] = {{"\\-", "-"},   {"\\(aq", "'"}, {"\\(dq", "\""},
                                                           {"\\(ti", "~"}, {"\\e", "\\"},  {"\\&", ""},
                                                           {"\\ ", " "}};
    for (const auto& [from, to] : escapes)
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + std::strlen(to)))
            s.replace(at, std::strlen(from), to);
    return s;
}

std::vector<Example> manual_examples(const std::string& path) {
    const std::vector<std::string> lines = split_lines(read_text(path));
    std::vector<Example> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != ".EX") continue;
        Example e{path + ":" + std::to_string(i + 1), {}};
        for (++i; i < lines.size() && lines[i] != ".EE"; ++i) e.lines.push_back(unroff(lines[i]));
        found.push_back(e);
    }
    return found;
}

// An item and what it does, apart by two blanks or more; blanks inside
// double quotes do not count.
std::string before_description(const std::string& s) {
    bool quoted = false;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (!quoted && s[i] == ' ' && s[i + 1] == ' ') return s.substr(0, i);
    }
    return s;
}

std::vector<Example> help_examples(const std::string& path) {
    const std::vector<std::string> lines = split_lines(read_text(path));
    std::vector<Example> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t column = starts_with(line, "Examples:") ? 9 : starts_with(line, "Example:") ? 8 : 0;
        if (column == 0) continue;
        const std::string where = path + ":" + std::to_string(i + 1);
        if (line.find_first_not_of(' ', column) == std::string::npos) {
            // One example a line, each with what it does, typed in turn: a
            // later one may go on from an earlier one (L repeats a load).
            Example list{where, {}};
            for (; i + 1 < lines.size() && starts_with(lines[i + 1], "  "); ++i)
                list.lines.push_back(before_description(lines[i + 1].substr(2)));
            found.push_back(list);
            continue;
        }
        // Items on the line, and on the lines that go on below them.
        std::string text = line.substr(column);
        while (i + 1 < lines.size() && lines[i + 1].size() > column && lines[i + 1].find_first_not_of(' ') > column)
            text += "   " + lines[++i];
        bool quoted = false;
        std::string item;
        auto flush = [&] {
            const std::size_t a = item.find_first_not_of(' ');
            if (a != std::string::npos && item[a] != '(')
                found.push_back({where, {item.substr(a, item.find_last_not_of(' ') - a + 1)}});
            item.clear();
        };
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '"') quoted = !quoted;
            if (!quoted && text.compare(k, 3, "   ") == 0) {
                flush();
                while (k + 1 < text.size() && text[k + 1] == ' ') ++k;
                continue;
            }
            item += text[k];
        }
        flush();
    }
    return found;
}

// ---------------------------------------------------------------------------
// How an example runs

// Whether the line starts with a prompt such as P1U0>; the text after it.
bool after_prompt(const std::string& line, std::string& command) {
    if (line.empty() || line[0] != 'P') return false;
    std::size_t i = 1;
    while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == 1 || i + 2 >= line.size() || line[i] != 'U' || line[i + 1] < '0' || line[i + 1] > '3' ||
        line[i + 2] != '>')
        return false;
    command = line.substr(i + 3);
    return true;
}

// Whether a shell runs zv on this line: zv as a command word, at the start
// or after a pipe or a list operator, behind any variable assignments.
bool runs_zv(const std::string& line) {
    std::istringstream words(line);
    bool command_word = true;
    for (std::string w; words >> w;) {
        if (command_word && w == "zv") return true;
        const bool assignment = w.find('=') != std::string::npos &&
                                (std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_');
        const char last = w.back();
        if (w == "|" || w == "||" || w == "&&" || last == ';' || last == '|' || last == '(') command_word = true;
        else if (!(command_word && assignment)) command_word = false;
    }
    return false;
}

// A Makefile's "target:" or "target: prerequisites" line.
bool target_line(const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos || (colon + 1 < line.size() && line[colon + 1] != ' ')) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(line[i])) && line[i] != '_' && line[i] != '.' && line[i] != '-')
            return false;
    return true;
}

Kind kind_of(const Example& e) {
    std::string command;
    for (const std::string& l : e.lines)
        if (after_prompt(l, command)) return Kind::kSession;
    if (e.lines.size() > 1 && target_line(e.lines[0]) && starts_with(e.lines[1], "\t")) return Kind::kMakefile;
    for (const std::string& l : e.lines)
        if (runs_zv(l)) return Kind::kShell;
    return Kind::kCommands;
}

const NotRun* not_run(const Example& e) {
    for (const NotRun& n : kNotRun)
        if (!e.lines.empty() && starts_with(e.lines[0], n.first_line)) return &n;
    return nullptr;
}

// A line that ends in B or BR watches its files until Escape, the key an
// operator ends it with.
std::string end_of_watch(const std::string& line) {
    std::string last = line.substr(line.find_last_of(' ') + 1);  // no blank: npos + 1 is 0
    for (char& c : last) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return last == "B" || last == "BR" ? "\x1b" : "";
}

// Four bytes at F0000 in an S2 record, and the S8 end record.
const char* const kBootS28 = "S2080F0000C300010024\r\nS804000000FB\r\n";

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The files the examples name, in the directory the example runs in, which
// is also the home directory.
void make_files(const std::string& dir) {
    // The 32 bytes of the README's short session.
    std::string firmware = std::string("\xC3\x00\x01\x00\x00\x00\x00\x00", 8);
    for (int b = 0x10; b < 0x28; ++b) firmware += static_cast<char>(b);
    std::string rom(0x2000, '\0');
    for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<char>(i * 7 + (i >> 8));
    const std::string command_file = "D0,10\r\n";
    write(dir + "/firmware.hex", intel_hex(firmware));
    write(dir + "/firm.hex", intel_hex(firmware));
    write(dir + "/prog.hex", intel_hex(firmware));
    write(dir + "/boot.s28", kBootS28);
    write(dir + "/rom.bin", rom);
    write(dir + "/fw.bin", rom);
    write(dir + "/fw.hex", intel_hex(firmware));
    write(dir + "/old.bin", rom);
    write(dir + "/fw/my rom.bin", rom);
    write(dir + "/init.cmd", command_file);
    write(dir + "/setup.cmd", command_file);
    write(dir + "/load.cmd", "Lprog.hex\r\n");
    write(dir + "/my setup.cmd", command_file);
    write(dir + "/keys.txt", "T27512\nS\n");
    write(dir + "/Makefile", "rom.hex: prog.hex\n\tcp prog.hex rom.hex\n");
    std::filesystem::create_directories(dir + "/dumps");
}

struct Run {
    int status = -1;  // the exit status, -1 for a signal or a hang
    std::string out;
    std::string err;
};

Run run(const std::string& dir, const std::vector<std::string>& argv, const std::string& input) {
    const std::string bin = std::filesystem::path(ZV_BINARY).parent_path().string();
    const zv::test_support::Launch launch{.program = argv[0],
                                          .args = {argv.begin() + 1, argv.end()},
                                          .search_path = true,
                                          .dir = dir,
                                          .path = bin + ":/usr/bin:/bin",
                                          // Every failed command shows in the exit status, also
                                          // inside a shell example or a Makefile.
                                          .env = {{"HOME", dir}, {"SHELL", "/bin/sh"}, {"ZVSTATUS", "1"}}};
    const zv::test_support::Outcome outcome = zv::test_support::run(launch, {.bytes = input});
    Run r;
    if (outcome.ended && outcome.signal == 0) r.status = outcome.exit_status;
    r.out = outcome.out;
    r.err = outcome.err;
    return r;
}

// The bytes a script sends for a function key named as K names it.
std::string key_bytes(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    char mod = 'F';
    if (!name.empty() && std::isalpha(static_cast<unsigned char>(name[0]))) {
        mod = name[0];
        name.erase(0, 1);
    }
    const int n = std::atoi(name.c_str());
    const int modifier = mod == 'S' ? 2 : mod == 'A' ? 3 : mod == 'C' ? 5 : 1;
    static const int kTilde[] = {0, 0, 0, 0, 0, 15, 17, 18, 19, 20, 21};
    if (n < 1 || n > 10) return "";
    std::string s;
    if (n <= 4) {
        const char final = static_cast<char>('P' + n - 1);
        s = modifier == 1 ? std::string("\x1bO") + final : "\x1b[1;" + std::to_string(modifier) + final;
    } else {
        s = "\x1b[" + std::to_string(kTilde[n]) + (modifier == 1 ? "" : ";" + std::to_string(modifier)) + "~";
    }
    return s;
}

// After a definition, the key itself: on an empty line, or after the name
// of a file for a definition that takes the line's words.
std::string use_of_definition(const std::string& line) {
    const std::size_t comma = line.find(",\"");
    if (line.empty() || (line[0] != 'K' && line[0] != 'k') || comma == std::string::npos || line.back() != '"')
        return "";
    const std::string key = key_bytes(line.substr(1, comma - 1));
    if (key.empty()) return "";
    const std::string words = line.find('%', comma) != std::string::npos ? "prog.hex" : "";
    return words + key + "\n";
}

std::string describe(const Example& e, const Run& r) {
    std::string text = e.where + ":\n";
    for (const std::string& l : e.lines) text += "    " + l + "\n";
    std::string out;
    for (char c : r.out) out += c == '\a' ? std::string("<BEL>") : c == '\r' ? std::string() : std::string(1, c);
    return text + "--- exit status " + std::to_string(r.status) + ", screen:\n" + out + "--- standard error:\n" + r.err;
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Runs one example; an empty result when it went as it should.
std::string check(const Example& e) {
    const TempDir dir("zv-examples");
    make_files(dir.path());
    Run r;
    switch (kind_of(e)) {
        case Kind::kSession: {
            std::string keys;
            std::string command;
            for (const std::string& l : e.lines)
                if (after_prompt(l, command)) keys += command + "\n" + end_of_watch(command);
            const bool whole = starts_with(e.lines[0], "Zarvo Interactive");
            r = run(dir.path(), {ZV_BINARY, "/n"}, whole ? keys : "T27512\n" + keys);
            if (whole && r.out != crlf(e.lines)) return "the session does not come out as shown\n" + describe(e, r);
            break;
        }
        case Kind::kMakefile: {
            std::string text;
            for (const std::string& l : e.lines) text += l + "\n";
            write(dir.path() + "/example.mk", text);
            r = run(dir.path(), {"make", "-s", "-f", "example.mk"}, "");
            break;
        }
        case Kind::kShell: {
            std::string text;
            for (const std::string& l : e.lines) text += l + "\n";
            write(dir.path() + "/example.sh", text);
            r = run(dir.path(), {"/bin/sh", "-e", "example.sh"}, "");
            break;
        }
        case Kind::kCommands: {
            std::string keys = "T27512 U1 T27512 U2 T27512 U3 T27512 U0\n";
            for (const std::string& l : e.lines) {
                const std::string line = before_description(l);
                keys += line + "\n" + use_of_definition(line) + end_of_watch(line);
            }
            keys += "\n";
            r = run(dir.path(), {ZV_BINARY, "/n"}, keys);
            break;
        }
    }
    if (r.status != 0 || r.out.find('\a') != std::string::npos) return describe(e, r);
    return "";
}

struct Source {
    const char* name;
    std::vector<Example> (*find)(const std::string&);
    const char* path;
    std::size_t at_least;  // fewer found means the convention broke
};

const Source kSources[] = {
    {"README", readme_examples, ZV_SOURCE_DIR "/README.md", 10},
    {"manual page", manual_examples, ZV_SOURCE_DIR "/data/zv.1", 5},
    {"help file", help_examples, ZV_SOURCE_DIR "/data/ZARVO.HLP", 50},
};

TEST(DocumentExamples, EveryExampleRunsWithoutAnError) {
    std::vector<bool> used(std::size(kNotRun), false);
    for (const Source& s : kSources) {
        const std::vector<Example> examples = s.find(s.path);
        EXPECT_GE(examples.size(), s.at_least) << "too few examples found in the " << s.name;
        for (const Example& e : examples) {
            if (const NotRun* n = not_run(e)) {
                used[n - kNotRun] = true;
                continue;
            }
            const std::string failure = check(e);
            EXPECT_EQ(failure, "") << failure;
        }
    }
    for (std::size_t i = 0; i < used.size(); ++i)
        EXPECT_TRUE(used[i]) << "no example starts with \"" << kNotRun[i].first_line << "\" any more";
}

// The conventions themselves, on small texts: each shape of example is found
// and run the way the documents mean it.
TEST(DocumentExamples, HelpFileItemsAreTakenWithoutWhatTheyDo) {
    const TempDir dir("zv-examples");
    write(dir.path() + "/h",
          "Examples:  D100   P2 U1 T27256   Z AC   (a remark)\n"
          "           W\"a  b.bin\",,,Y   (in quotes)\n"
          "Examples:\n  KF4,\"d0\\r\"    F4 dumps\n  D,,8    go on\nnot an example\n");
    std::vector<std::vector<std::string>> examples;
    for (const Example& e : help_examples(dir.path() + "/h")) examples.push_back(e.lines);
    EXPECT_EQ(examples, (std::vector<std::vector<std::string>>{
                            {"D100"}, {"P2 U1 T27256"}, {"Z AC"}, {"W\"a  b.bin\",,,Y"}, {"KF4,\"d0\\r\"", "D,,8"}}));
}

TEST(DocumentExamples, ABrokenDefinitionFailsWhenItsKeyIsPressed) {
    // A blank ends D's argument, so F4 would run D and then a command 0.
    EXPECT_NE(check({"broken", {"KF4,\"d 0\\r\""}}), "");
    EXPECT_EQ(check({"mended", {"KF4,\"d0\\r\""}}), "");
    EXPECT_EQ(check({"shift", {"KS1,\"\\rl%0\\r\""}}), "");
}

TEST(DocumentExamples, ASessionMustComeOutAsShown) {
    const std::string banner = "Zarvo Interactive Control Program, Version 2.9";
    EXPECT_EQ(check({"good", {banner, "Type h for Help", "", "P1U0>=1", "1 = 1  = #1", "P1U0>QN"}}), "");
    EXPECT_NE(check({"wrong", {banner, "Type h for Help", "", "P1U0>=1", "1 = 2  = #2", "P1U0>QN"}}), "");
}

TEST(DocumentExamples, ShellLinesAndMakefilesFailOnAFailedCommand) {
    EXPECT_EQ(check({"good", {"zv /n T27512 Lfirm.hex QN < /dev/null"}}), "");
    EXPECT_NE(check({"bad", {"zv /n T27512 Lnone.hex QN < /dev/null"}}), "");
    EXPECT_NE(check({"bad make", {"flash: firm.hex", "\tzv /n T2764 X QN < /dev/null"}}), "");
}

// The README names every fuzz target that fuzz/run.sh runs, and none
// that it does not.
TEST(DocumentExamples, ReadmeNamesEveryFuzzTarget) {
    const std::string readme = read_text(ZV_SOURCE_DIR "/README.md");
    std::vector<std::string> targets = split_lines(read_text(ZV_SOURCE_DIR "/fuzz/targets"));
    std::erase(targets, "");
    ASSERT_GE(targets.size(), 10u);
    for (const std::string& t : targets) EXPECT_NE(readme.find("`" + t + "`"), std::string::npos) << t;
    for (std::size_t at = 0; (at = readme.find("_fuzz`", at)) != std::string::npos; ++at) {
        const std::size_t start = readme.rfind('`', at) + 1;
        const std::string named = readme.substr(start, at + 5 - start);
        EXPECT_NE(std::find(targets.begin(), targets.end(), named), targets.end()) << named << " is no fuzz target";
    }
}

}  // namespace
