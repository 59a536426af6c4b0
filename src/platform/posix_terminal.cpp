#include "platform/posix_terminal.h"

#include "platform/clock.h"
#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zv::platform {

namespace {

// A control sequence kept where a signal handler can send it.
struct Sequence {
    char bytes[256];
    std::size_t size = 0;

    void set(const std::string& s) {
        size = 0;  // a handler meanwhile sends nothing rather than half
        if (s.size() > sizeof bytes) return;
        std::memcpy(bytes, s.data(), s.size());
        size = s.size();
    }
};

// What the signal handlers need to give the terminal back and take it
// again. Everything but the sig_atomic_t flags is written only while no
// handler can run on it.
struct SignalState {
    volatile sig_atomic_t held = 0;    // between setup() and restore()
    volatile sig_atomic_t raw = 0;     // our modes are in force
    volatile sig_atomic_t shape = -1;  // the cursor shape last sent
    volatile sig_atomic_t at_column_0 = 1;
    volatile sig_atomic_t resized = 0;
    // Continued in the foreground: the screen is to be drawn again.
    volatile sig_atomic_t resumed = 0;
    // flush() is writing the block: a signal that ends the run waits for
    // the write to return (it is not restarted), so that the handler knows
    // how much of the block went out.
    volatile sig_atomic_t flushing = 0;
    volatile sig_atomic_t ending = 0;  // the signal that ends the run, held back by flush()
    int in_fd = 0;
    int out_fd = 1;
    bool in_tty = false;
    bool out_tty = false;
    // Output that is not a terminal, pending at a signal.
    PosixTerminal::Block* volatile block = nullptr;
    termios modes{};      // as found
    termios raw_modes{};  // ours
    Sequence restore;
    Sequence cursor[3];
    // Bracketed paste, when asked for: on again when the terminal is
    // taken (restore turns it off).
    Sequence paste_on;
} state;

void send(const Sequence& s) {
    if (state.out_tty && s.size) {
        ssize_t ignored = write(state.out_fd, s.bytes, s.size);
        (void)ignored;
    }
}

bool in_foreground() {
    int fd = state.in_tty ? state.in_fd : state.out_fd;
    return tcgetpgrp(fd) == getpgrp();
}

// The terminal as found, cursor and attributes plain.
void give_terminal_back() {
    if (state.raw) {
        if (state.in_tty) tcsetattr(state.in_fd, TCSANOW, &state.modes);
        state.raw = 0;
        send(state.restore);
    }
}

// Our modes again and the cursor shape in force; nothing else is redrawn.
// Only in the foreground: from the background tcsetattr would stop us.
void take_terminal_again() {
    if (!state.held || !in_foreground()) return;
    if (state.in_tty) tcsetattr(state.in_fd, TCSANOW, &state.raw_modes);
    state.raw = 1;
    int shape = state.shape;
    if (shape >= 0 && shape <= 2) send(state.cursor[shape]);
    send(state.paste_on);
}

// The output written before a signal ended the run is in the file or pipe,
// as a transcript of the run must be. Every byte of a put() that had
// returned is written, and none twice: size is raised only after its bytes
// are copied, sent only after write() has returned, and a signal that comes
// while flush() writes is held back until the write returns. What can be
// lost: the bytes of a put() still copying when the signal came, and what
// a pipe's reader does not take in time (write_at_signal).
void write_pending() {
    PosixTerminal::Block* b = state.block;
    if (!b || state.out_tty) return;
    const sig_atomic_t at = b->sent;
    const sig_atomic_t end = b->size;
    if (at >= end) return;
    b->sent = static_cast<sig_atomic_t>(
        at +
        static_cast<sig_atomic_t>(write_at_signal(state.out_fd, b->bytes + at, static_cast<std::size_t>(end - at))));
}

void end_by_signal(int sig) {
    write_pending();
    // The port trace ends on its last whole line.
    write_lines_at_signal();
    if (state.held && state.raw) {
        // The shell's prompt goes on a line of its own.
        if (state.out_tty && !state.at_column_0) {
            ssize_t ignored = write(state.out_fd, "\r\n", 2);
            (void)ignored;
        }
        give_terminal_back();
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// Signals sent to end the run, rather than raised by a fault in it.
bool from_outside(int sig) {
    for (int s : kEndingSignals)
        if (s == sig) return true;
    return false;
}

void on_deadly_signal(int sig) {
    if (state.flushing && from_outside(sig)) {
        state.ending = sig;
        return;
    }
    end_by_signal(sig);
}

// Ctrl-Z from the shell, or reading and writing from the background: the
// terminal goes back as found while stopped, and is taken again on fg.
void on_stop_signal(int sig) {
    int saved_errno = errno;
    if (in_foreground()) give_terminal_back();
    struct sigaction ours {
    }, stop{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(sig, &stop, &ours);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);  // stops here until continued
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(sig, &ours, nullptr);
    take_terminal_again();
    errno = saved_errno;
}

// Also after a SIGSTOP, which cannot be caught: the shell has set its own
// modes meanwhile.
void on_continue(int) {
    int saved_errno = errno;
    take_terminal_again();
    // Continued in the background, the program waits for fg (and the
    // continue signal that comes with it) before it draws anything.
    if (state.held && in_foreground()) state.resumed = 1;
    errno = saved_errno;
}

void on_resize(int) { state.resized = 1; }

// Those that end the run end a script's run too; the faults only matter
// while there is a terminal to give back.
constexpr int kFaultSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    // One of these handlers at a time; the rest of the program need not
    // know about them.
    sigemptyset(&sa.sa_mask);
    for (int s : kStopSignals) sigaddset(&sa.sa_mask, s);
    sigaddset(&sa.sa_mask, SIGCONT);
    sigaddset(&sa.sa_mask, SIGWINCH);
    sa.sa_flags = SA_RESTART;
    if (handler == on_deadly_signal) {
        // The pending output is written once, by the first of them. A
        // write held up by a reader returns at the signal rather than
        // start again, so that flush() can end the run.
        for (int s : kEndingSignals) sigaddset(&sa.sa_mask, s);
        sa.sa_flags = 0;
    }
    sigaction(sig, &sa, nullptr);
}

// Terminfo readings only for a real keyboard: scripted key bytes decode
// the same on every machine, whatever TERM says.
const char* term_for(int fd) { return isatty(fd) ? std::getenv("TERM") : nullptr; }

// Longer rows are not kept for writing again; the column is still followed.
constexpr std::size_t kRowLimit = 1024;

// A command that polls for Ctrl-C between lines must not cost a write and a
// poll per line: between key reads that do not wait, the output is written
// when it has waited this long (the screen still follows at 50 frames a
// second), and an input found empty is looked at again after a millisecond.
constexpr long long kLiveFlushNs = 20'000'000;
constexpr long long kIdlePollNs = 1'000'000;

// As much of a pipe as is copied out at once: a default pipe's capacity.
constexpr std::size_t kPipeCopy = 1 << 16;

// A paste comes as fast as the line carries it, but over a slow connection
// in pieces: a sequence in it that a piece cuts (its end marker too) waits
// this long for its rest.
constexpr int kPasteWaitMs = 1000;

}  // namespace

PosixTerminal::PosixTerminal(int input_fd, int output_fd)
    : in_(input_fd),
      out_(output_fd),
      input_tty_(isatty(input_fd) == 1),
      output_tty_(isatty(output_fd) == 1),
      utf8_(environment_is_utf8()),
      escape_wait_(escape_wait_ms(std::getenv("ESCDELAY"))),
      controls_(terminal_controls(term_for(output_fd))),
      block_(std::make_unique<Block>()),
      decoder_(term_for(input_fd)) {
    decoder_.set_alt_prefix(input_tty_);
    decoder_.set_utf8(input_tty_ && utf8_);
    // Markers are read from any terminal, whoever asked for them; a
    // script's bytes stay what they are.
    decoder_.set_bracketed_paste(input_tty_);
    struct sigaction interrupt {};
    // Started with SIGINT ignored (a background job of a shell without job
    // control), the program keeps it so, as every tool does.
    interrupt_ignored_ = sigaction(SIGINT, nullptr, &interrupt) == 0 && interrupt.sa_handler == SIG_IGN;
    // Likewise a program started with SIGTSTP ignored is not meant to stop.
    struct sigaction stop {};
    stop_ignored_ = sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler == SIG_IGN;
    struct stat info {};
    if (!input_tty_ && fstat(input_fd, &info) == 0) {
        if (S_ISREG(info.st_mode)) source_ = Source::kFile;
        else if (S_ISFIFO(info.st_mode)) source_ = Source::kPipe;
    }
}

PosixTerminal::~PosixTerminal() {
    flush();
    if (state.block == block_.get()) state.block = nullptr;
    for (int fd : copy_)
        if (fd >= 0) close(fd);
}

void PosixTerminal::put(const char* bytes, std::size_t count) {
    if (output_tty_) {
        track(bytes, count);
        scratch_.clear();
        append_for_screen(scratch_, bytes, count, utf8_);
        append(scratch_.data(), scratch_.size());
    } else {
        append(bytes, count);
    }
}

void PosixTerminal::append(const char* bytes, std::size_t count) {
    Block& b = *block_;
    while (count > 0 && !output_error_) {
        if (static_cast<std::size_t>(b.size) == Block::kCapacity) flush();
        std::size_t n = std::min(count, Block::kCapacity - static_cast<std::size_t>(b.size));
        std::memcpy(b.bytes + b.size, bytes, n);
        // The bytes are in place before a handler can count them.
        std::atomic_signal_fence(std::memory_order_release);
        b.size = b.size + static_cast<sig_atomic_t>(n);
        bytes += n;
        count -= n;
    }
}

void PosixTerminal::track(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        char c = bytes[i];
        switch (c) {
            case '\r':
                column_ = 0;
                column_known_ = true;
                break;
            case '\n':
                // Down a row in the same column (no output processing).
                row_.assign(column_known_ ? std::min(column_, kRowLimit) : 0, ' ');
                break;
            case '\b':
                if (column_ > 0) --column_;
                break;
            case '\a': break;
            default:
                if (column_known_ && column_ < kRowLimit) {
                    if (row_.size() < column_) row_.resize(column_, ' ');
                    if (column_ < row_.size()) row_[column_] = c;
                    else row_ += c;
                }
                ++column_;
                break;
        }
    }
}

void PosixTerminal::flush() {
    Block& b = *block_;
    if (b.size == b.sent) return;
    const bool ours = state.block == &b;
    if (ours) state.flushing = 1;
    while (b.sent < b.size && !output_error_) {
        ssize_t n = ::write(out_, b.bytes + b.sent, static_cast<std::size_t>(b.size - b.sent));
        if (n > 0) b.sent = b.sent + static_cast<sig_atomic_t>(n);
        if (ours && state.ending) break;
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // An output left non-blocking by whoever started the program.
            pollfd pfd{out_, POLLOUT, 0};
            poll(&pfd, 1, -1);
            continue;
        }
        // A reader that has gone (a closed pipe, a terminal hung up) is
        // told apart from an output that fails.
        output_error_ = n == 0 ? ENOSPC : errno;
        if (output_tty_ || output_error_ == EPIPE) output_error_ = EPIPE;
    }
    if (ours) {
        state.flushing = 0;
        if (state.ending) end_by_signal(state.ending);
    }
    // Emptied in this order, a handler in between finds nothing pending.
    b.size = 0;
    b.sent = 0;
    last_flush_ns_ = monotonic_ns();
    state.at_column_0 = column_known_ && column_ == 0;
}

void PosixTerminal::control(const std::string& sequence) {
    if (output_tty_) append(sequence.data(), sequence.size());
}

void PosixTerminal::set_cursor_shape(int shape) {
    if (shape < 0 || shape > 2 || shape == shape_) return;
    shape_ = shape;
    state.shape = shape;
    control(controls_.cursor[shape]);
}

void PosixTerminal::blank_line(bool blink) { control(blink ? controls_.blank_blink : controls_.blank_plain); }

void PosixTerminal::check_width() {
    state.resized = 0;
    if (notes_held_) {
        width_unchecked_ = true;
        return;
    }
    width_unchecked_ = false;
    const int width = columns();
    if (width == 0) return;
    if (resize_hook_) resize_hook_();
    if (width >= kNeededColumns) {
        told_narrow_ = false;
        return;
    }
    if (told_narrow_) return;
    told_narrow_ = true;
    std::string row = row_;
    std::size_t column = column_;
    bool known = column_known_;
    if (!known || column != 0) put("\r\n", 2);
    // Short enough for the narrowest window it is likely to be seen in.
    char note[64];
    int n = std::snprintf(note, sizeof note, "zv: window is %d wide; needs %d columns\r\n", width, kNeededColumns);
    put(note, static_cast<std::size_t>(n));
    // The row the cursor was on, so that whoever writes it can go on.
    if (known && !row.empty() && row.size() < kRowLimit) {
        put(row.data(), row.size());
        for (std::size_t i = column; i < row.size(); ++i) put("\b", 1);
    }
    flush();
}

void PosixTerminal::hold_notes(bool hold) {
    notes_held_ = hold;
    if (!hold && (width_unchecked_ || state.resized)) check_width();
}

int PosixTerminal::columns() const {
    if (!output_tty_) return 0;
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) != 0) return 0;
    return ws.ws_col;
}

int PosixTerminal::rows() const {
    if (!input_tty_) return 0;
    // Piped through tee, the output is no terminal, but the keys' terminal
    // is the window the operator looks at.
    winsize ws{};
    if (output_tty_ && ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
    if (ioctl(in_, TIOCGWINSZ, &ws) == 0) return ws.ws_row;
    return 0;
}

bool PosixTerminal::fill(int timeout_ms) {
    if (eof_) return false;
    if (timeout_ms == 0 && monotonic_ns() - idle_since_ns_ < kIdlePollNs) return false;
    if (source_ == Source::kPipe) return fill_from_pipe(timeout_ms);
    if (!wait_readable(timeout_ms)) return false;
    if (in_pos_ > 0 && in_pos_ == in_buf_.size()) {
        in_buf_.clear();
        in_pos_ = 0;
    }
    uint8_t chunk[512];
    for (;;) {
        ssize_t n = read(in_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return false;
        if (n <= 0) {
            // End of file, or the terminal has gone away.
            eof_ = true;
            return false;
        }
        in_buf_.insert(in_buf_.end(), chunk, chunk + n);
        return true;
    }
}

bool PosixTerminal::wait_readable(int timeout_ms) {
    pollfd pfd{in_, POLLIN, 0};
    // Output that is not a terminal is written when the read would wait.
    if (timeout_ms != 0 && !output_tty_ && block_->size > 0) {
        int r;
        do r = poll(&pfd, 1, 0);
        while (r < 0 && errno == EINTR);
        if (r > 0) return true;
        flush();
    }
    const long long deadline = timeout_ms > 0 ? monotonic_ms() + timeout_ms : 0;
    for (;;) {
        int wait = timeout_ms;
        if (timeout_ms > 0) {
            long long left = deadline - monotonic_ms();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        int r = poll_input(pfd, wait);
        if (r < 0 && errno == EINTR) {
            if (state.resized) check_width();
            if (resume_ends_wait_ && timeout_ms < 0 && state.resumed) return false;
            continue;
        }
        if (r <= 0) {
            if (timeout_ms == 0) idle_since_ns_ = monotonic_ns();
            return false;
        }
        return true;
    }
}

int PosixTerminal::poll_input(pollfd& pfd, int timeout_ms) {
    if (!resume_ends_wait_) return poll(&pfd, 1, timeout_ms);
    // The continue signal gets in only during the wait itself: one that
    // came between the look at the flag and the wait would not end it.
    sigset_t cont, before;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    sigprocmask(SIG_BLOCK, &cont, &before);
    int r = -1;
    int error = EINTR;
    if (!state.resumed) {
        timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
        r = ppoll(&pfd, 1, timeout_ms < 0 ? nullptr : &limit, &before);
        error = errno;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return r;
}

bool PosixTerminal::fill_from_pipe(int timeout_ms) {
    if (copy_[0] < 0 && pipe2(copy_, O_CLOEXEC) != 0) {
        source_ = Source::kOther;
        return fill(timeout_ms);
    }
    // What has been decoded leaves the pipe for good.
    drop_from_pipe(in_pos_);
    in_buf_.erase(in_buf_.begin(), in_buf_.begin() + static_cast<std::ptrdiff_t>(in_pos_));
    in_pos_ = 0;
    // Left over, and still in the pipe: the start of a key sequence whose
    // rest has not come yet.
    const std::size_t pending = in_buf_.size();
    if (!wait_for_pipe(pending, timeout_ms)) return false;
    ssize_t n;
    do n = tee(in_, copy_[1], kPipeCopy, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EAGAIN) return false;
    if (n < 0) {
        // A pipe tee(2) does not take: read it as any other input, after
        // what is already in hand.
        source_ = Source::kOther;
        drop_from_pipe(pending);
        return fill(timeout_ms);
    }
    if (n == 0) {
        eof_ = true;
        return false;
    }
    // The copy starts with the pending bytes again.
    std::vector<uint8_t> copied(static_cast<std::size_t>(n));
    std::size_t got = 0;
    while (got < copied.size()) {
        ssize_t r = read(copy_[0], copied.data() + got, copied.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    if (got <= pending) return false;
    copied.resize(got);
    in_buf_.swap(copied);
    return true;
}

bool PosixTerminal::wait_for_pipe(std::size_t pending, int timeout_ms) {
    if (pending == 0) return wait_readable(timeout_ms);
    // The pipe is readable already, so poll() cannot tell when more comes:
    // its byte count is looked at every millisecond instead. Only a key
    // sequence cut by the writer waits here.
    const long long deadline = timeout_ms > 0 ? monotonic_ms() + timeout_ms : 0;
    for (;;) {
        pollfd pfd{in_, POLLIN, 0};
        bool writers_gone = poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR)) != 0;
        int available = 0;
        if (ioctl(in_, FIONREAD, &available) != 0) return true;
        if (available > static_cast<int>(pending)) return true;
        if (writers_gone) {
            eof_ = true;
            return false;
        }
        if (timeout_ms == 0 || (timeout_ms > 0 && monotonic_ms() >= deadline)) return false;
        if (state.resized) check_width();
        flush();
        poll(nullptr, 0, 1);
    }
}

void PosixTerminal::drop_from_pipe(std::size_t n) {
    uint8_t scratch[16384];
    while (n > 0) {
        ssize_t r = read(in_, scratch, std::min(n, sizeof scratch));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;
        n -= static_cast<std::size_t>(r);
    }
}

int PosixTerminal::sequence_wait() const {
    // A script has no timing, so it is simply read on.
    if (!input_tty_) return -1;
    return decoder_.pasting() ? std::max(escape_wait_, kPasteWaitMs) : escape_wait_;
}

uint16_t PosixTerminal::next_key(bool wait, bool until_pasted) {
    for (;;) {
        if (in_pos_ == in_buf_.size()) {
            // The rest of a paste that has come is taken in at once, so
            // that the keys typed after it are next, and no one who reads
            // the terminal after the program gets part of it.
            if (decoder_.pasting() && fill(0)) continue;
            if (until_pasted && !pasted_.empty()) return 0;
            if (!fill(wait ? -1 : 0)) return 0;
        }
        bool more = !eof_;
        KeyDecoder::Result r = decoder_.decode(in_buf_.data() + in_pos_, in_buf_.size() - in_pos_, more);
        if (r.status == KeyDecoder::Status::kIncomplete) {
            // A keyboard sends a whole sequence at once: if the rest does not
            // come within the Escape wait the Escape was pressed on its own.
            if (fill(sequence_wait())) continue;
            r = decoder_.decode(in_buf_.data() + in_pos_, in_buf_.size() - in_pos_, false);
        }
        if (r.used == 0) r.used = 1;  // never stall on a byte
        in_pos_ += r.used;
        if (r.status != KeyDecoder::Status::kKey) continue;
        if (decoder_.pasting()) {
            if (pasted_.size() < kPasteLimit) pasted_.push_back(r.word);
            continue;
        }
        last_key_at_ = in_pos_ - r.used;
        return r.word;
    }
}

void PosixTerminal::flush_before_key(bool wait) {
    // A file or a pipe is written in large blocks, as any tool's output,
    // and before a read that really waits (wait_readable).
    if (output_tty_ && (wait || monotonic_ns() - last_flush_ns_ >= kLiveFlushNs)) flush();
}

uint16_t PosixTerminal::take_key(bool wait) {
    // No one sees the questions any more: every read answers as at the end
    // of input, so a long command stops at its next cancel poll.
    if (output_error_) return key::kCtrlC;
    if (state.resized) check_width();
    flush_before_key(wait);
    uint16_t k = peeked_;
    peeked_ = 0;
    if (!k) k = next_key(wait);
    if (k == 0 && resume_ends_wait_ && take_resumed()) return key::kResumed;
    // Once input has ended, every read answers as Ctrl-C would.
    if (k == 0 && (wait || input_ended())) k = key::kCtrlC;
    return k;
}

uint16_t PosixTerminal::wait_key() { return take_key(true); }

template <typename Read>
uint16_t PosixTerminal::key_or_resume(bool resume_first, Read read) {
    // A script is never stopped and continued, and pastes nothing.
    if (!input_tty_) return take_key(true);
    if (resume_first && take_resumed()) return key::kResumed;
    resume_ends_wait_ = true;
    const uint16_t k = read();
    resume_ends_wait_ = false;
    return k;
}

uint16_t PosixTerminal::wait_key_or_resume() {
    return key_or_resume(true, [this] { return take_key(true); });
}

bool PosixTerminal::take_resumed() {
    if (!input_tty_ || !state.resumed) return false;
    state.resumed = 0;
    return true;
}

bool PosixTerminal::stop_program() {
    if (!input_tty_ || !raw_ || stop_ignored_) return false;
    flush();
    // The whole process group, as the terminal's Ctrl-Z would: whatever
    // runs in the job with the program (the rest of a pipeline, a script
    // without job control that started it) stops too, or the shell that
    // runs the job would not see it stopped. The stop handler gives the
    // terminal back and takes it again once continued. Where no shell
    // could continue the group (an orphaned one) the system drops the
    // signal and this returns at once.
    kill(0, SIGTSTP);
    // Whoever had the terminal meanwhile moved the cursor.
    column_known_ = false;
    row_.clear();
    return true;
}

bool PosixTerminal::clear_screen() {
    if (!output_tty_ || controls_.clear.empty()) return false;
    control(controls_.clear);
    row_.clear();
    column_ = 0;
    column_known_ = true;
    return true;
}

uint16_t PosixTerminal::poll_key() { return take_key(false); }

uint16_t PosixTerminal::peek_key() {
    if (output_error_) return key::kCtrlC;
    if (state.resized) check_width();
    flush_before_key(false);
    if (!peeked_) {
        peeked_ = next_key(false);
        peeked_at_ = last_key_at_;
    }
    return peeked_;
}

void PosixTerminal::wait_key_or(int other, int timeout_ms) {
    flush();
    const long long deadline = timeout_ms > 0 ? monotonic_ms() + timeout_ms : 0;
    for (;;) {
        if (peek_key() != 0 || input_ended()) return;
        int wait = timeout_ms;
        if (timeout_ms > 0) {
            const long long left = deadline - monotonic_ms();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        // Input at its end is not waited on; poll() skips a negative fd.
        pollfd pfd[2] = {{eof_ ? -1 : in_, POLLIN, 0}, {other, POLLIN, 0}};
        const int r = poll(pfd, 2, wait);
        if (r < 0 && errno == EINTR) {
            if (state.resized) check_width();
            continue;
        }
        if (r <= 0 || (other >= 0 && pfd[1].revents != 0)) return;
        // A piped input holds the bytes of keys already taken until the
        // next read drops them, so it may poll readable with no key for up
        // to the idle poll's millisecond; the peek above settles it.
    }
}

uint16_t PosixTerminal::wait_line_key(bool& pasted) {
    pasted = false;
    // The command line is drawn again once the program has been continued;
    // keys already read come first.
    return key_or_resume(pasted_.empty() && !peeked_, [this, &pasted] { return line_key(pasted); });
}

uint16_t PosixTerminal::line_key(bool& pasted) {
    // Once input has ended no paste runs: no one is left to see its lines.
    if (pasted_.empty() && !peeked_ && !input_ended()) {
        if (state.resized) check_width();
        flush_before_key(true);
        // A typed key that comes first waits as a peeked one.
        peeked_ = next_key(true, true);
        peeked_at_ = last_key_at_;
    }
    // A terminal gone shows when it is read: before each pasted key, once
    // what was read is used up.
    if (!pasted_.empty() && in_pos_ == in_buf_.size()) fill(0);
    if (pasted_.empty() || input_ended()) return take_key(true);
    pasted = true;
    const uint16_t k = pasted_.front();
    pasted_.pop_front();
    return k;
}

void PosixTerminal::discard_keys() {
    peeked_ = 0;
    while (next_key(false) != 0) {
    }
}

bool PosixTerminal::input_ended() const {
    return output_error_ != 0 || (eof_ && in_pos_ == in_buf_.size() && !peeked_);
}

void PosixTerminal::hand_over_input() {
    std::size_t start = peeked_ ? peeked_at_ : in_pos_;
    // The LF of a CR LF line end went with its CR.
    if (!peeked_ && decoder_.lf_belongs_to_last_key() && start < in_buf_.size() && in_buf_[start] == '\n') ++start;
    switch (source_) {
        case Source::kFile: {
            off_t back = static_cast<off_t>(in_buf_.size() - start);
            // Should the file not wind back, the program keeps the bytes.
            if (back > 0 && lseek(in_, -back, SEEK_CUR) < 0) return;
            break;
        }
        case Source::kPipe: drop_from_pipe(start); break;
        case Source::kOther: return;  // keys typed ahead on a terminal stay the program's
    }
    in_buf_.clear();
    in_pos_ = 0;
    peeked_ = 0;
    eof_ = false;
    decoder_.start_afresh();
}

void PosixTerminal::setup() {
    // On a terminal Ctrl-C is a key of the program, never the end of it; a
    // script is ended by SIGINT as by SIGTERM. Either way the signal never
    // finds its default action in force from here on.
    if (input_tty_ || interrupt_ignored_) signal(SIGINT, SIG_IGN);
    else install(SIGINT, on_deadly_signal);
    // A reader that went away must not kill the program before it has
    // given the terminal back; the write reports it (output_error).
    signal(SIGPIPE, SIG_IGN);
    // A file size limit makes a write fail, which the writer reports, rather
    // than end the program.
    signal(SIGXFSZ, SIG_IGN);
    shape_ = -1;
    state.out_fd = out_;
    state.out_tty = output_tty_;
    state.block = block_.get();
    // SIGINT has its handler, or none, from above.
    for (int sig : kEndingSignals)
        if (sig != SIGINT) install(sig, on_deadly_signal);
    if (raw_ || (!input_tty_ && !output_tty_)) return;
    if (input_tty_) {
        // Taken again after a child program, the terminal gets the modes it
        // had at start back at exit, whatever the child left.
        if (!saved_known_ && tcgetattr(in_, &saved_) != 0) return;
        saved_known_ = true;
        termios raw = saved_;
        // Keys as they are typed: no echo, no line discipline, no signals
        // from Ctrl-C, Ctrl-Z or Ctrl-\, no XON/XOFF so Ctrl-S reaches the
        // program, and no output processing, so CR and LF go out exactly as
        // written.
        raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
        raw.c_oflag &= ~OPOST;
        raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        state.modes = saved_;
        state.raw_modes = raw;
    }
    state.in_fd = in_;
    state.in_tty = input_tty_;
    state.shape = -1;
    state.restore.set(controls_.restore);
    for (int i = 0; i < 3; ++i) state.cursor[i].set(controls_.cursor[i]);
    for (int sig : kFaultSignals) install(sig, on_deadly_signal);
    for (int sig : kStopSignals) install(sig, on_stop_signal);
    install(SIGCONT, on_continue);
    if (output_tty_) install(SIGWINCH, on_resize);
    if (input_tty_ && tcsetattr(in_, TCSANOW, &state.raw_modes) != 0) return;
    // Pastes are marked only where they are read: keys from the terminal
    // that shows the screen.
    paste_mode_ = input_tty_ && output_tty_ && !controls_.paste_on.empty();
    if (paste_mode_) {
        state.paste_on.set(controls_.paste_on);
        state.restore.set(controls_.restore + controls_.paste_off);
        control(controls_.paste_on);
    }
    raw_ = true;
    state.raw = 1;
    state.held = 1;
    check_width();
}

void PosixTerminal::restore() {
    flush();
    shape_ = -1;
    if (raw_) {
        state.held = 0;
        state.raw = 0;
        if (input_tty_) tcsetattr(in_, TCSANOW, &saved_);
        raw_ = false;
    }
    if (output_tty_) write_all(out_, controls_.restore.data(), controls_.restore.size());
    if (paste_mode_) {
        write_all(out_, controls_.paste_off.data(), controls_.paste_off.size());
        paste_mode_ = false;
        state.paste_on.set(std::string());
        state.restore.set(controls_.restore);
    }
    // Whoever reads the terminal now gets the rest of a paste still coming.
    decoder_.end_paste();
    // Whoever has the terminal now moves the cursor.
    column_known_ = false;
    row_.clear();
}

}  // namespace zv::platform
