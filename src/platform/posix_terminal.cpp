#include "platform/posix_terminal.h"

#include "platform/files.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zv::platform {

namespace {

// What a signal handler needs to give the terminal back; written only while
// no handler can run on it.
struct SavedModes {
    volatile sig_atomic_t raw = 0;
    int in_fd = 0;
    int out_fd = 1;
    bool out_tty = false;
    termios modes{};
} saved_modes;

constexpr char kRestoreSequence[] = "\x1b[0m\x1b[0 q\x1b[?25h";

void give_terminal_back() {
    if (saved_modes.raw) {
        tcsetattr(saved_modes.in_fd, TCSANOW, &saved_modes.modes);
        saved_modes.raw = 0;
    }
    if (saved_modes.out_tty) {
        ssize_t ignored = write(saved_modes.out_fd, kRestoreSequence, sizeof kRestoreSequence - 1);
        (void)ignored;
    }
}

void on_deadly_signal(int sig) {
    give_terminal_back();
    signal(sig, SIG_DFL);
    raise(sig);
}

constexpr int kDeadlySignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Terminfo readings only for a real keyboard: scripted key bytes decode
// the same on every machine, whatever TERM says.
const char* term_for(int fd) { return isatty(fd) ? std::getenv("TERM") : nullptr; }

constexpr std::size_t kOutputHighWater = 1 << 16;

}  // namespace

PosixTerminal::PosixTerminal(int input_fd, int output_fd)
    : in_(input_fd),
      out_(output_fd),
      input_tty_(isatty(input_fd) == 1),
      output_tty_(isatty(output_fd) == 1),
      decoder_(term_for(input_fd)) {}

PosixTerminal::~PosixTerminal() { flush(); }

void PosixTerminal::put(const char* bytes, std::size_t count) {
    out_buf_.append(bytes, count);
    if (out_buf_.size() >= kOutputHighWater) flush();
}

void PosixTerminal::flush() {
    if (out_buf_.empty()) return;
    // A closed or broken output loses the text but must not stop the
    // program: it may still have settings to save.
    write_all(out_, out_buf_.data(), out_buf_.size());
    out_buf_.clear();
}

void PosixTerminal::control(const char* sequence) {
    if (output_tty_) out_buf_ += sequence;
}

void PosixTerminal::set_cursor_shape(int shape) {
    if (shape < 0 || shape > 2 || shape == shape_) return;
    shape_ = shape;
    // DECSCUSR 3 is a blinking underline and 1 a blinking block, as the PC
    // cursor blinks; DECTCEM hides and shows it.
    static const char* const sequences[] = {"\x1b[?25l", "\x1b[3 q\x1b[?25h", "\x1b[1 q\x1b[?25h"};
    control(sequences[shape]);
}

void PosixTerminal::blank_line(bool blink) {
    control(blink ? "\x1b[2K\x1b[5m" : "\x1b[2K\x1b[0m");
}

bool PosixTerminal::fill(int timeout_ms) {
    if (eof_) return false;
    pollfd pfd{in_, POLLIN, 0};
    for (;;) {
        int r = poll(&pfd, 1, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        break;
    }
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

uint16_t PosixTerminal::next_key(bool wait) {
    for (;;) {
        if (in_pos_ == in_buf_.size()) {
            if (!fill(wait ? -1 : 0)) return 0;
        }
        bool more = !eof_;
        KeyDecoder::Result r = decoder_.decode(in_buf_.data() + in_pos_, in_buf_.size() - in_pos_, more);
        if (r.status == KeyDecoder::Status::incomplete) {
            // A keyboard sends a whole sequence at once: if the rest does not
            // come within 50 ms the Escape was pressed on its own. A script
            // has no timing, so it is simply read on.
            if (fill(input_tty_ ? 50 : -1)) continue;
            r = decoder_.decode(in_buf_.data() + in_pos_, in_buf_.size() - in_pos_, false);
        }
        if (r.used == 0) r.used = 1;  // never stall on a byte
        in_pos_ += r.used;
        if (r.status == KeyDecoder::Status::key) return r.word;
    }
}

uint16_t PosixTerminal::take_key(bool wait) {
    flush();
    uint16_t k = peeked_;
    peeked_ = 0;
    if (!k) k = next_key(wait);
    // Once input has ended, every read answers as Ctrl-C would.
    if (k == 0 && (wait || input_ended())) k = key::kCtrlC;
    return k;
}

uint16_t PosixTerminal::wait_key() { return take_key(true); }

uint16_t PosixTerminal::poll_key() { return take_key(false); }

uint16_t PosixTerminal::peek_key() {
    flush();
    if (!peeked_) peeked_ = next_key(false);
    return peeked_;
}

void PosixTerminal::discard_keys() {
    peeked_ = 0;
    while (next_key(false) != 0) {
    }
}

bool PosixTerminal::input_ended() const { return eof_ && in_pos_ == in_buf_.size() && !peeked_; }

void PosixTerminal::setup() {
    // Ctrl-C is a key of the program, never the end of it.
    signal(SIGINT, SIG_IGN);
    // A reader that went away must not kill the program before it has
    // offered to save its settings.
    signal(SIGPIPE, SIG_IGN);
    // A file size limit makes a write fail, which the writer reports, rather
    // than end the program.
    signal(SIGXFSZ, SIG_IGN);
    shape_ = -1;
    saved_modes.in_fd = in_;
    saved_modes.out_fd = out_;
    saved_modes.out_tty = output_tty_;
    if (!input_tty_ || raw_) return;
    if (tcgetattr(in_, &saved_) != 0) return;
    termios raw = saved_;
    // Keys as they are typed: no echo, no line discipline, no signals from
    // Ctrl-C, Ctrl-Z or Ctrl-\, no XON/XOFF so Ctrl-S reaches the program,
    // and no output processing, so CR and LF go out exactly as written.
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    saved_modes.modes = saved_;
    for (int sig : kDeadlySignals) {
        struct sigaction sa {};
        sa.sa_handler = on_deadly_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
    if (tcsetattr(in_, TCSANOW, &raw) == 0) {
        raw_ = true;
        saved_modes.raw = 1;
    }
}

void PosixTerminal::restore() {
    flush();
    shape_ = -1;
    if (raw_) {
        saved_modes.raw = 0;
        tcsetattr(in_, TCSANOW, &saved_);
        raw_ = false;
    }
    if (output_tty_) write_all(out_, kRestoreSequence, sizeof kRestoreSequence - 1);
}

}  // namespace zv::platform
