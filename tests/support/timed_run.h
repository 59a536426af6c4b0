// A scripted run of zv whose keys are written over time, for what a
// transcript cannot show: a file changed while a command watches it. zv
// runs in a directory of its own with a pipe on standard input; its screen
// goes to a file, which zv writes out whenever it waits for a key, so the
// test can wait for a line before it types or changes the next thing.
#pragma once

#include <memory>
#include <string>

#include "support/crlf.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace zv::test_support {

class TimedRun {
public:
    explicit TimedRun(std::string program);
    ~TimedRun();
    TimedRun(const TimedRun&) = delete;
    TimedRun& operator=(const TimedRun&) = delete;

    // Writes the file in the run's directory in one go and closes it.
    void write(const std::string& name, const std::string& bytes) const { temp_.make(name, bytes); }
    std::string read(const std::string& name) const { return temp_.read(name); }

    // Starts zv on simulated units with these variables set, by default
    // without reading ZARVO.CFG.
    void start(const Variables& env = {}, bool read_settings = false);

    void type(const std::string& keys);

    // The screen so far, CR LF as written, and standard error so far.
    std::string screen() const { return read(".screen"); }
    std::string errors() const { return read(".errors"); }

    // Waits until the screen holds `text` ("\n" for CR LF) `times` times;
    // false after 10 s.
    bool wait_for(const std::string& text, int times = 1) const;

    // Closes the keys and waits for zv to end; its exit status, or -1 when
    // it did not end within `seconds` or ended by a signal.
    int finish(int seconds = 10);

    // The CPU time zv has used so far, in clock ticks.
    long cpu_ticks() const;

    // Sends zv a signal and waits for it to end; the signal that ended it,
    // or -1.
    int end_by(int sig);

    static int count(const std::string& text, const std::string& part);

private:
    TempDir temp_{"zv-build"};
    std::string program_;
    std::unique_ptr<Child> child_;
    int keys_ = -1;

public:
    const std::string dir = temp_.path();
};

void sleep_ms(int ms);

}  // namespace zv::test_support
