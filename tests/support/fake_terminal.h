// A console device for tests: keys come from a queue, the screen is a byte
// string, cursor shapes and blank-line requests are recorded in it as marks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/terminal.h"

namespace zv::test_support {

class FakeTerminal : public platform::Terminal {
public:
    std::string screen;             // teletype bytes, plus the marks below
    bool record_marks = false;      // add "{C0}".."{C2}", "{BLINK}", "{BLANK}"
    std::deque<uint16_t> keys;      // key words still to be read
    std::deque<uint16_t> arriving;  // keys typed only after type-ahead is dropped
    std::deque<uint16_t> pasted;    // pasted keys, which only wait_line_key takes
    bool scripted = false;
    int flushes = 0;
    std::size_t shown = 0;   // bytes of the screen out at the last flush
    int polls = 0;           // key polls so far
    int ctrl_c_at_poll = 0;  // the poll, counted from 1, that finds a Ctrl-C
    int peeks = 0;           // key peeks so far
    int ctrl_c_at_peek = 0;  // the peek, counted from 1, before which a Ctrl-C is typed

    void type(const std::string& text) {
        for (unsigned char c : text) keys.push_back(word_for(c));
    }
    void press(uint16_t word) { keys.push_back(word); }
    void paste(const std::string& text) {
        for (unsigned char c : text) pasted.push_back(word_for(c));
    }

    static uint16_t word_for(unsigned char c) {
        switch (c) {
            case '\r':
            case '\n': return 0x1C0D;
            case 8: return 0x0E08;
            case 9: return 0x0F09;
            case 27: return 0x011B;
            case 3: return 0x2E03;
            case 0x13: return 0x1F13;
            default: return c;
        }
    }

    void put(const char* bytes, std::size_t count) override { screen.append(bytes, count); }
    void flush() override {
        ++flushes;
        shown = screen.size();
    }
    void set_cursor_shape(int shape) override {
        if (record_marks) screen += "{C" + std::to_string(shape) + "}";
    }
    void blank_line(bool blink) override {
        if (record_marks) screen += blink ? "{BLINK}" : "{BLANK}";
    }
    uint16_t wait_key() override { return next(); }
    uint16_t poll_key() override {
        if (++polls == ctrl_c_at_poll) return platform::key::kCtrlC;
        return keys.empty() && !ended_when_empty ? 0 : next();
    }
    uint16_t peek_key() override {
        if (++peeks == ctrl_c_at_peek) keys.push_front(platform::key::kCtrlC);
        return keys.empty() ? 0 : keys.front();
    }
    void discard_keys() override {
        keys.clear();
        keys.insert(keys.end(), arriving.begin(), arriving.end());
        arriving.clear();
    }
    uint16_t wait_line_key(bool& from_paste) override {
        from_paste = !pasted.empty();
        if (!from_paste) return wait_key_or_resume();
        uint16_t k = pasted.front();
        pasted.pop_front();
        return k;
    }
    bool input_ended() const override { return ended_when_empty && keys.empty() && pasted.empty(); }

    // Stopped and continued: the next wait_key_or_resume() or
    // take_resumed() has it (not with scripted keys, as on the device).
    // A key word key::kResumed in `keys` stands for a stop during a wait.
    bool resumed = false;
    int stops = 0;  // stop_program() calls that stopped the program
    uint16_t wait_key_or_resume() override { return take_resumed() ? platform::key::kResumed : next(); }
    bool take_resumed() override {
        const bool was = resumed && !scripted;
        resumed = false;
        return was;
    }
    bool stop_program() override {
        if (scripted) return false;
        ++stops;
        resumed = true;  // the continue signal's flag, set once it has come
        return true;
    }
    // A terminal's screen is cleared; the mark shows where.
    bool clear_screen() override {
        if (!output_terminal) return false;
        clears.push_back(screen.size());
        screen += "{CLEAR}";
        return true;
    }
    std::vector<std::size_t> clears;  // where in `screen` each mark stands
    bool keys_scripted() const override { return scripted; }
    bool output_terminal = true;  // false: the screen is a file or a pipe
    bool output_is_terminal() const override { return output_terminal; }
    // The window's height at each reading, in turn, the last one staying;
    // empty: 0, as for a script.
    std::vector<int> window_rows;
    mutable std::size_t rows_read = 0;
    int rows() const override {
        if (window_rows.empty()) return 0;
        return window_rows[std::min(rows_read++, window_rows.size() - 1)];
    }
    // The window's width; 0, as for a script, leaves lines uncut.
    int window_columns = 0;
    int columns() const override { return window_columns; }
    // Notes held, and with record_holds "{HOLD}" and "{LET GO}" in the screen.
    bool notes_held = false;
    bool record_holds = false;
    void hold_notes(bool hold) override {
        notes_held = hold;
        if (record_holds) screen += hold ? "{HOLD}" : "{LET GO}";
    }
    void setup() override {}
    void restore() override {}

    // With this set, an empty queue means input has ended; without it an
    // empty queue on wait_key is a test error, answered with Ctrl-C.
    bool ended_when_empty = true;

private:
    uint16_t next() {
        if (keys.empty()) return platform::key::kCtrlC;
        uint16_t k = keys.front();
        keys.pop_front();
        return k;
    }
};

// A clock that moves only when the code under test idles: each idle() is
// one tick.
class FakeClock : public platform::Clock {
public:
    uint32_t now = 0;
    int idles = 0;
    uint32_t ticks() override { return now; }
    std::function<void()> on_idle;  // to mark the waits among other events
    void idle() override {
        ++idles;
        if (on_idle) on_idle();
        now = (now + 1) % platform::kTicksPerDay;
    }
    int paces = 0;
    void pace(uint32_t) override { ++paces; }
    // Milliseconds; each reading moves them on by ms_step.
    long long ms = 0;
    long long ms_step = 0;
    long long now_ms() override {
        const long long t = ms;
        ms += ms_step;
        return t;
    }
};

}  // namespace zv::test_support
