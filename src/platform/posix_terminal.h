// The console device on a Linux terminal or, in scripted mode, on whatever
// standard input and output are: files, pipes.
#pragma once

#include <poll.h>
#include <signal.h>
#include <termios.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/terminal_output.h"

namespace zv::platform {

class PosixTerminal final : public Terminal {
public:
    PosixTerminal(int input_fd = 0, int output_fd = 1);
    ~PosixTerminal() override;

    void put(const char* bytes, std::size_t count) override;
    void flush() override;
    void set_cursor_shape(int shape) override;
    void blank_line(bool blink) override;
    uint16_t wait_key() override;
    uint16_t poll_key() override;
    uint16_t peek_key() override;
    void wait_key_or(int other, int timeout_ms) override;
    void discard_keys() override;
    uint16_t wait_line_key(bool& pasted) override;
    uint16_t wait_key_or_resume() override;
    bool take_resumed() override;
    bool stop_program() override;
    bool clear_screen() override;
    bool input_ended() const override;
    bool keys_scripted() const override { return !input_tty_; }
    int output_error() const override { return output_error_; }
    void setup() override;
    void restore() override;
    void hand_over_input() override;

    bool output_is_terminal() const override { return output_tty_; }
    int rows() const override;
    int columns() const override;
    void set_resize_hook(std::function<void()> hook) override { resize_hook_ = std::move(hook); }
    void hold_notes(bool hold) override;

    // Narrower than this, the line editor's lines do not fit.
    static constexpr int kNeededColumns = 80;
    // The pasted keys kept for the command line at most; the rest of a
    // paste that would pass it is dropped.
    static constexpr std::size_t kPasteLimit = 1 << 20;

    // The output not yet written, kept where a signal handler can write it
    // too: bytes [sent, size) are pending. Only the program raises size and
    // sent, each after the bytes it counts are in place.
    struct Block {
        static constexpr std::size_t kCapacity = 1 << 16;
        char bytes[kCapacity];
        volatile sig_atomic_t size = 0;
        volatile sig_atomic_t sent = 0;
    };

private:
    // Adds bytes for the screen, writing full blocks out.
    void append(const char* bytes, std::size_t count);
    // Reads what is there, waiting up to timeout_ms (-1: until something
    // comes). False when nothing came.
    bool fill(int timeout_ms);
    // fill() for a pipe, which cannot be wound back: its bytes are copied
    // out with tee(2) and taken out of the pipe only once they have been
    // decoded as keys.
    bool fill_from_pipe(int timeout_ms);
    // Waits until the pipe holds more than `pending` bytes, or its writers
    // have gone.
    bool wait_for_pipe(std::size_t pending, int timeout_ms);
    // Takes the first n bytes, already copied into in_buf_, out of the pipe.
    void drop_from_pipe(std::size_t n);
    // Waits up to timeout_ms for input to read.
    bool wait_readable(int timeout_ms);
    // Decodes the next typed key from the bytes read so far, reading more
    // as needed; with `wait` false it only reads what is already there.
    // Pasted keys met on the way are queued; with `until_pasted` a wait
    // ends, giving 0, once the queue holds some and what had come is read.
    uint16_t next_key(bool wait, bool until_pasted = false);
    // How long the rest of a sequence may take: a keyboard's comes within
    // the Escape wait, a paste's may be cut up on its way.
    int sequence_wait() const;
    // poll() on the input, which a continue signal also ends (as an
    // interruption) while resume_ends_wait_ is set.
    int poll_input(pollfd& pfd, int timeout_ms);
    // A key `read` gives, which a continue after a stop ends with
    // key::kResumed; with `resume_first` a continue already told is taken
    // before anything is read. A script's keys are only read.
    template <typename Read>
    uint16_t key_or_resume(bool resume_first, Read read);
    // wait_line_key() once a resume has been looked for.
    uint16_t line_key(bool& pasted);
    // A peeked key, or the next one.
    uint16_t take_key(bool wait);
    // A read that waits shows everything first; one that does not, only
    // what has been held for a while.
    void flush_before_key(bool wait);
    void control(const std::string& sequence);
    // Follows the cursor through bytes about to reach the terminal.
    void track(const char* bytes, std::size_t count);
    // Says once, on a line of its own, that the terminal is too narrow; the
    // row the cursor was on is written again below it. While notes are
    // held the look waits for hold_notes(false).
    void check_width();

    int in_;
    int out_;
    bool input_tty_;
    bool output_tty_;
    bool utf8_;
    int escape_wait_;
    bool raw_ = false;
    bool eof_ = false;
    bool saved_known_ = false;  // the modes found at the first setup are kept
    termios saved_{};
    TerminalControls controls_;
    std::unique_ptr<Block> block_;
    std::string scratch_;  // a terminal's bytes, drawn for the screen
    int output_error_ = 0;
    bool interrupt_ignored_ = false;  // SIGINT was ignored when the program started
    bool stop_ignored_ = false;       // and SIGTSTP
    std::vector<uint8_t> in_buf_;
    std::size_t in_pos_ = 0;
    uint16_t peeked_ = 0;
    std::size_t peeked_at_ = 0;  // where the peeked key's bytes start in in_buf_
    std::size_t last_key_at_ = 0;
    // What standard input is decides how unread bytes go back to it.
    enum class Source { kOther, kFile, kPipe };
    Source source_ = Source::kOther;
    // The pipe tee(2) copies a piped input into. A piped input still holds
    // every byte of in_buf_ until the next fill.
    int copy_[2] = {-1, -1};
    long long last_flush_ns_ = 0;
    long long idle_since_ns_ = -(1LL << 62);  // the last poll that found no input
    int shape_ = -1;
    KeyDecoder decoder_;
    std::deque<uint16_t> pasted_;  // keys of pastes, for wait_line_key
    bool paste_mode_ = false;      // bracketed paste asked of the terminal
    // The row the cursor is on as written since its last CR or LF, and the
    // cursor's column; unknown while someone else has had the terminal.
    std::string row_;
    std::size_t column_ = 0;
    bool column_known_ = true;
    bool told_narrow_ = false;
    bool notes_held_ = false;
    bool width_unchecked_ = false;  // a look at the width came while notes were held
    std::function<void()> resize_hook_;
    // A wait for a key ends, with key::kResumed, when the program has been
    // continued (wait_key_or_resume).
    bool resume_ends_wait_ = false;
};

}  // namespace zv::platform
