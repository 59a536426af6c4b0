// Where command lines come from: the ZARVO text, the command-line text,
// command files (innermost first), then the keyboard.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace zv::interp {

struct Interpreter;

constexpr std::size_t kLineBufferSize = 1999;  // 1998 characters and the zero
constexpr std::size_t kPendingEchoSize = 500;
constexpr int kMaxCommandFiles = 5;
constexpr std::size_t kCommandFileNameSize = 65;

// One open command file: read as DOS text.
struct CommandFile {
    uint8_t flags = 0;  // kQuiet, kEcho
    platform::InputFile file;
    platform::TextReader reader{file};
    char name[kCommandFileNameSize] = {};
};

constexpr uint8_t kQuiet = 0x01;
constexpr uint8_t kEcho = 0x02;

struct CommandSources {
    bool zarvo_used = false;
    bool arguments_used = false;
    std::string zarvo;
    std::vector<std::string> arguments;
    std::array<std::unique_ptr<CommandFile>, kMaxCommandFiles> levels;
    int depth = 0;
    // The origin of the line being executed; printed and emptied by the
    // error report.
    std::string echo;
};

// Hands over the two one-shot start-up texts.
void set_startup_texts(Interpreter& in, const char* zarvo_text, std::vector<std::string> arguments);

enum class LineResult {
    kLine,     // a line to run
    kRefused,  // a line that cannot run whole, or command files cut short; reported
    kEnded,    // input has ended and no line is left
};

// Fills `line` (kLineBufferSize bytes) with the next line. A refused line
// counts as a failed command; at the end of input the program quits as
// after QN.
LineResult next_line(Interpreter& in, char* line, const char* prompt);

void close_all_command_files(Interpreter& in);

// Opens the file at `path` as the innermost command file, its flags those
// of the file it is called from (echo alone, from the keyboard) changed as
// `quiet` and `echo` say: -1 unchanged, 0 cleared, 1 set. On failure it
// has said why, pointing at `typed`, the name as the command gave it.
bool push_command_file(Interpreter& in, const std::string& path, const char* typed, int8_t quiet, int8_t echo);

}  // namespace zv::interp
