// What the help viewer and the shell keep from one command to the next, in
// the session's folder states for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace zv::util {

constexpr std::size_t kHelpTopicName = 4;
constexpr int kHelpTopics = 30;

// A topic of the help file seen once: its name and where its text starts.
struct HelpTopic {
    char name[kHelpTopicName + 1] = {};
    uint64_t position = 0;
};

struct HelpState {
    std::string program_path;  // as the program was started, beside which the help file is looked for
    // The help file once found (null before): it stays open for the run.
    std::unique_ptr<platform::TextFile> file;
    std::array<HelpTopic, kHelpTopics> topics{};
    int topic_count = 0;
};

// Starts a child program and waits for it, as platform::run_program does.
using RunProgram = platform::ChildEnd (*)(const char* path, const std::vector<std::string>& args);

struct ShellState {
    bool prompt_set = false;  // the child shells' prompt marker, added once a run
    // What ! starts its children with; null: platform::run_program. A test
    // puts its own here so that no shell is ever run.
    RunProgram run_program = nullptr;
};

struct UtilityState {
    HelpState help;
    ShellState shell;
};

}  // namespace zv::util
