// The console device: the screen the program writes teletype bytes to and
// the keyboard it reads BIOS-style key words from. The program has one; the
// tests bind fakes in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zv::platform {

class Terminal {
public:
    virtual ~Terminal() = default;

    // Teletype bytes (text, BEL, BS, CR, LF). Buffered: nothing reaches the
    // screen before flush(), which every key read that has to wait for its
    // key performs (on a terminal also every key read and poll).
    virtual void put(const char* bytes, std::size_t count) = 0;
    virtual void flush() = 0;

    // 0 hides the cursor, 1 shows an underline cursor, 2 a block cursor.
    virtual void set_cursor_shape(int shape) = 0;
    // With the cursor in column 0: blank the whole row; text written after it
    // blinks when blink is set, and is plain otherwise.
    virtual void blank_line(bool blink) = 0;

    // The next key word, waiting for it; Ctrl-C (key::kCtrlC) once input
    // has ended.
    virtual uint16_t wait_key() = 0;
    // 0 when no key is waiting, otherwise the key word; Ctrl-C once input
    // has ended.
    virtual uint16_t poll_key() = 0;
    // The next key word without taking it; 0 when none is waiting or input
    // has ended, Ctrl-C once the output has failed.
    virtual uint16_t peek_key() = 0;
    // Blocks until a key waits (peek_key() has it), input has ended, the
    // descriptor `other` (when not -1) is readable, or `timeout_ms` have
    // passed (-1: no limit). Shows everything first. A device that cannot
    // wait returns at once.
    virtual void wait_key_or(int other, int timeout_ms) {
        (void)other;
        (void)timeout_ms;
    }
    // Drops every key typed ahead.
    virtual void discard_keys() = 0;
    // Text pasted into a terminal that marks pastes (bracketed paste) is
    // kept apart: the reads above never take it, and their Ctrl-C and
    // Ctrl-S are typed ones. This read takes it, for the command line: the
    // pasted keys first, in order, then what wait_key() takes. `pasted`
    // tells which it was.
    virtual uint16_t wait_line_key(bool& pasted) {
        pasted = false;
        return wait_key();
    }

    // For a reader that draws its screen again once the program has been
    // stopped and continued (job control): wait_key(), but key::kResumed
    // when that has happened since the last take_resumed(), rather than
    // wait on for a key. Only when the keys come from a terminal; other
    // readers never see kResumed.
    virtual uint16_t wait_key_or_resume() { return wait_key(); }
    // Whether the program has been continued since the last call (or
    // kResumed); asking forgets it. Only when the keys come from a terminal.
    virtual bool take_resumed() { return false; }
    // Stops the program as the terminal's Ctrl-Z stops a job, the terminal
    // given back first and taken again once continued. Returns at once,
    // false, where the keys do not come from a terminal.
    virtual bool stop_program() { return false; }
    // Clears the screen, the cursor to its top left corner; false where the
    // screen is no terminal or the terminal has no way to.
    virtual bool clear_screen() { return false; }
    // Input has ended (end of file on standard input, terminal gone), or
    // the output has failed.
    virtual bool input_ended() const = 0;
    // The error number that stopped the output, 0 while it works; EPIPE
    // when its reader has gone (a closed pipe, a terminal hung up). From
    // then on nothing more is written and input counts as ended, so a long
    // command stops at its next cancel poll and no question waits.
    virtual int output_error() const { return 0; }
    // Keys come from a script rather than a keyboard: nothing is typed ahead,
    // every key is meant for the read that waits for it.
    virtual bool keys_scripted() const = 0;
    // The screen is a terminal, where a line can be drawn and taken back;
    // a file or a pipe keeps every byte.
    virtual bool output_is_terminal() const { return false; }
    // The window's height in rows, read at each call: a window can be
    // resized at any time. 0 when the keys come from a script, or when the
    // height cannot be had.
    virtual int rows() const { return 0; }
    // The window's width in columns, read at each call; 0 when the screen
    // is no terminal or the width cannot be had.
    virtual int columns() const { return 0; }
    // Runs when the window has been resized, before any note about it: a
    // terminal may wrap the row the cursor is on anew at the new width, so
    // a line drawn to be taken back is best taken back now, while it is
    // still the cursor's row, and drawn again afterwards. By value, as the
    // terminals that keep it take it.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void set_resize_hook(std::function<void()> hook) { (void)hook; }
    // While held, notes about the terminal itself (that it is too narrow)
    // wait, so that a screen being drawn, the monitor or a help page, is
    // not broken up by one; a note that waited is shown when let go.
    virtual void hold_notes(bool hold) { (void)hold; }

    // Take the terminal over (start-up, after a child program) and give it
    // back as found (exit, before a child program).
    virtual void setup() = 0;
    virtual void restore() = 0;
    // Before a child program that reads the same input: every byte not yet
    // taken as a key goes back to the input, so the child reads it next and
    // the program afterwards reads on from where the child stopped.
    virtual void hand_over_input() {}
};

}  // namespace zv::platform
