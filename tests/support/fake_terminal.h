// A console device for tests: keys come from a queue, the screen is a byte
// string, cursor shapes and blank-line requests are recorded in it as marks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/terminal.h"

namespace zv::testing {

class FakeTerminal : public platform::Terminal {
public:
    std::string screen;             // teletype bytes, plus the marks below
    bool record_marks = false;      // add "{C0}".."{C2}", "{BLINK}", "{BLANK}"
    std::deque<uint16_t> keys;      // key words still to be read
    std::deque<uint16_t> arriving;  // keys typed only after type-ahead is dropped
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

    static uint16_t word_for(unsigned char c) {
        switch (c) {
            case '\r': case '\n': return 0x1C0D;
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
    bool input_ended() const override { return ended_when_empty && keys.empty(); }
    bool keys_scripted() const override { return scripted; }
    bool output_terminal = true;  // false: the screen is a file or a pipe
    bool output_is_terminal() const override { return output_terminal; }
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

}  // namespace zv::testing
