// Whole runs of the program on simulated units: typed keys, command files
// nested with @, the ZARVO text and the command line, every command letter.
// Besides never crashing or hanging: each run ends (end of input ends it),
// a second run of the same input in a fresh session writes the same screen
// and leaves the same files (so nothing is read that was never written and
// nothing lingers from one session to the next), and the units' handles
// agree with the unit table at the end.
//
// No shell is ever started: ! gets a stand-in child. Every run happens in
// a directory of the target's own, made once, which is also HOME. No name
// may leave it: '/', 'x' and 'X' in the input become '_' (a quoted file
// name makes a '/' of "\x2F", and the line editor could put that together
// from keys apart), and a function key whose definition would type one of
// them is not pressed.
//
// Input: byte 0 picks simulated faults (see kFaults); the rest is split at
// "\n---\n" into the typed keys, the files "1", "2", "3" and ZARVO.HLP, the
// ZARVO text and the command line (split at blanks). Key bytes 80h to A7h
// are the forty function keys, A8h up the editor's other keys.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/port_access/simulated.h"
#include "main/session.h"
#include "main/startup.h"
#include "platform/keys.h"
#include "platform/lock_state.h"
#include "platform/process.h"
#include "record_model.h"
#include "support/fake_terminal.h"
#include "util/utility_state.h"

namespace {

using namespace zv;
using fuzz::require;

constexpr std::size_t kMaxInput = 3000;  // keeps large dumps and loads from slowing every run
const char* const kFiles[] = {"1", "2", "3", "ZARVO.HLP"};
const char* const kFaults[] = {"", "stuck@P1U0:10", "flaky@P1U0:20:2", "noport@2", "busy@3,stuck@P1U1:0"};

// The child ! would start: a command line fails when it holds a z.
platform::ChildEnd stand_in(const char*, const std::vector<std::string>& args) {
    if (args.size() == 3 && args[2].find('z') != std::string::npos) return {platform::ChildEnd::How::kExited, 1};
    return {platform::ChildEnd::How::kExited, 0};
}

// Past this much output the operator presses Ctrl-C at every chance: a
// dump may run for 4 GB by design, and a script that has ended cannot stop it.
constexpr std::size_t kScreenLimit = 64 * 1024;

// What no name may hold or be made of (see the top).
const char* const kUnsafe = "/xX";

// Keys as a script gives them, except that a function key that would type
// a '/', 'x' or 'X' is taken as a key without meaning, and Ctrl-C once the
// screen is full.
class Keys final : public test_support::FakeTerminal {
public:
    console::FunctionKeyTable* function_keys = nullptr;
    void put(const char* bytes, std::size_t count) override {
        FakeTerminal::put(bytes, count);
        if (screen.size() > kScreenLimit && (keys.empty() || keys.front() != platform::key::kCtrlC))
            keys.push_front(platform::key::kCtrlC);
    }
    uint16_t wait_key() override { return safe(FakeTerminal::wait_key()); }
    uint16_t poll_key() override { return safe(FakeTerminal::poll_key()); }
    uint16_t peek_key() override { return safe(FakeTerminal::peek_key()); }

private:
    uint16_t safe(uint16_t word) {
        if ((word & 0xFF) != 0 || !function_keys) return word;
        const console::FunctionKey* key = function_keys->find(word);
        if (key && std::strpbrk(console::effective_definition(*key), kUnsafe)) return 0x1E00;  // Alt-A
        return word;
    }
};

uint16_t key_for(uint8_t b) {
    using namespace platform::key;
    static const uint16_t kEditorKeys[] = {kUp,       kDown,   kLeft,     kRight,     kHome,    kEnd,
                                           kInsert,   kDelete, kCtrlLeft, kCtrlRight, kCtrlEnd, kCtrlHome,
                                           kShiftTab, kPageUp, kPageDown, kEscape};
    if (std::strchr(kUnsafe, b) && b != 0) return '_';
    if (b == 0) return 0x0300;  // Ctrl-@, as a terminal's zero byte is read
    if (b < 0x80) return test_support::FakeTerminal::word_for(b);
    if (b < 0x80 + console::kFunctionKeyCount) {
        static const console::FunctionKeyTable table;
        return table.keys[b - 0x80].code;
    }
    return kEditorKeys[(b - 0x80 - console::kFunctionKeyCount) % (sizeof kEditorKeys / sizeof kEditorKeys[0])];
}

std::string without_slashes(std::string s) {
    for (char& c : s)
        if (c != 0 && std::strchr(kUnsafe, c)) c = '_';
    return s;
}

void empty_directory();

// The run's own directory and the one the fuzzer was started in: a run
// works in the first, and libFuzzer reads and writes its relative paths
// in the second between runs.
int run_directory = -1;
int start_directory = -1;

char run_directory_name[] = "/tmp/zv-commands-fuzz-XXXXXX";

void enter_run_directory() {
    char* name = run_directory_name;
    if (run_directory < 0) {
        require(mkdtemp(name) != nullptr, "a directory of the target's own");
        run_directory = open(name, O_RDONLY | O_DIRECTORY);
        start_directory = open(".", O_RDONLY | O_DIRECTORY);
        require(run_directory >= 0 && start_directory >= 0, "the directories can be held open");
        std::atexit([] {
            if (fchdir(run_directory) == 0) empty_directory();
            if (fchdir(start_directory) == 0) rmdir(run_directory_name);
        });
    }
    require(fchdir(run_directory) == 0, "the run's directory is entered");
}

void leave_run_directory() { require(fchdir(start_directory) == 0, "the start directory is entered again"); }

// Everything in the directory, in name order, with its bytes.
std::vector<std::pair<std::string, std::string>> directory_contents() {
    std::vector<std::pair<std::string, std::string>> files;
    DIR* d = opendir(".");
    require(d != nullptr, "the directory can be listed");
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string bytes;
        if (FILE* f = std::fopen(name.c_str(), "rb")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
            std::fclose(f);
        }
        files.emplace_back(name, bytes);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

void empty_directory() {
    for (const auto& [name, bytes] : directory_contents())
        require(unlink(name.c_str()) == 0, "what a run left is removed");
}

// The diagnostic listing's memory figures belong to the process, not to
// the input.
std::string masked(std::string screen) {
    for (std::size_t at = 0; (at = screen.find("CS: ", at)) != std::string::npos; ++at) {
        const std::size_t end = screen.find(" at ", at);
        if (end != std::string::npos && end - at < 60) screen.replace(at, end - at, "####");
    }
    return screen;
}

struct Input {
    uint8_t faults = 0;
    std::vector<std::string> parts;  // keys, files, ZARVO text, command line
};

struct Outcome {
    std::string screen;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
};

Outcome run_once(const Input& in) {
    empty_directory();
    for (std::size_t i = 0; i < 4 && i + 1 < in.parts.size(); ++i) {
        FILE* f = std::fopen(kFiles[i], "wb");
        const std::string bytes = without_slashes(in.parts[i + 1]);
        require(f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0,
                "a command file is written");
    }
    for (const char* name : {"PROMPT", "PS1", "ZARVO", "ZVD", "SHELL", "ZVSTATUS"}) unsetenv(name);
    setenv("PATH", "", 1);  // the help file only from here
    setenv("HOME", run_directory_name, 1);
    if (in.parts.size() > 5) {
        // setenv takes the text up to a zero byte, as the environment would.
        setenv("ZARVO", without_slashes(in.parts[5]).c_str(), 1);
    }
    std::vector<std::string> args = {"./zv", "/n"};
    if (in.parts.size() > 6) {
        const std::string line = without_slashes(in.parts[6]);
        std::size_t at = 0;
        while (at < line.size()) {
            std::size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            if (end > at) args.push_back(line.substr(at, end - at).c_str());
            at = end + 1;
        }
    }

    Keys term;
    term.scripted = true;
    for (unsigned char c : in.parts[0]) term.press(key_for(c));
    test_support::FakeClock clock;
    driver::port_access::SimulatedAccess sim;
    sim.add_faults(kFaults[in.faults % (sizeof kFaults / sizeof kFaults[0])]);
    platform::NoLockState locks;
    Outcome out;
    {
        app::Session session(term, clock, sim, locks, &sim.store_faults());
        session.states.get<util::UtilityState>().shell.run_program = stand_in;
        term.function_keys = &session.console.function_keys;
        out.status = app::run(session, args[0].c_str(), std::vector<std::string>(args.begin() + 1, args.end()));

        // Every unit with a handle is one of the table's, holds a memory
        // image of its device's size, and no two share a handle.
        const units::Config& cfg = session.config;
        for (std::size_t i = 0; i < cfg.units.size(); ++i) {
            const driver::UnitHandle* h = cfg.units[i].open.Handle;
            if (!h) continue;
            require(cfg.units[i].record.port != 0, "a free record holds no handle");
            require(session.driver.handle_index(h) >= 0 && h->in_use, "a unit's handle is attached");
            require(h->image_size == cfg.units[i].record.device_size, "the image is the size of the device");
            for (std::size_t j = 0; j < i; ++j) require(cfg.units[j].open.Handle != h, "no two units share a handle");
        }
        term.function_keys = nullptr;
    }
    out.screen = masked(term.screen);
    out.files = directory_contents();
    return out;
}

Input split(const uint8_t* data, std::size_t size) {
    Input in;
    in.faults = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string separator = "\n---\n";
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(separator, at);
        in.parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + separator.size();
    }
    return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Input in = split(data, std::min(size, kMaxInput));
    enter_run_directory();
    const Outcome first = run_once(in);
    // To look at what a corpus entry does: ZV_FUZZ_SHOW=1 commands_fuzz FILE
    if (std::getenv("ZV_FUZZ_SHOW")) std::fwrite(first.screen.data(), 1, first.screen.size(), stderr);
    require(first.status == 0, "the run ends with status 0");
    const Outcome second = run_once(in);
    leave_run_directory();
    require(first.screen == second.screen, "the same input gives the same screen");
    require(first.files == second.files, "the same input leaves the same files");
    return 0;
}
