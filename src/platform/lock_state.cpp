#include "platform/lock_state.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/warning.h"

namespace zv::platform {

namespace {

// KDGKBLED / KDSKBLED work on a virtual console only; they fail with ENOTTY
// on pseudo-terminals, which then simply show no lock on.
bool read_flags(unsigned char& flags) { return ioctl(0, KDGKBLED, &flags) == 0; }

uint8_t to_bits(unsigned char flags) {
    uint8_t bits = 0;
    if (flags & LED_SCR) bits |= kScrollLock;
    if (flags & LED_NUM) bits |= kNumLock;
    if (flags & LED_CAP) bits |= kCapsLock;
    return bits;
}

uint8_t letter_bit(char c) {
    switch (c) {
        case 'C':
        case 'c': return kCapsLock;
        case 'N':
        case 'n': return kNumLock;
        case 'S':
        case 's': return kScrollLock;
        default: return 0;
    }
}

constexpr std::size_t kPiece = 4096;

ssize_t read_at(int fd, char* buffer, std::size_t size, off_t offset) {
    ssize_t n;
    do n = pread(fd, buffer, size, offset);
    while (n < 0 && errno == EINTR);
    return n;
}

bool is_lock_byte(char c) { return letter_bit(c) != 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What a look through the whole file found: its letters, or why it is no
// lock file.
struct Scan {
    enum Kind { kLocks, kMissing, kUnreadable, kNotRegular, kNotLocks } kind;
    uint8_t bits = 0;
    int error = 0;
};

// Only a regular file is read: a FIFO would hand its bytes to us instead of
// its reader, a device may never end.
Scan scan(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return {Scan::kUnreadable, 0, errno};
    if (!S_ISREG(st.st_mode)) return {Scan::kNotRegular};
    Scan result{Scan::kLocks};
    char text[kPiece];
    for (off_t offset = 0;;) {
        const ssize_t n = read_at(fd, text, sizeof text, offset);
        if (n < 0) return {Scan::kUnreadable, 0, errno};
        if (n == 0) return result;
        for (ssize_t i = 0; i < n; ++i) {
            if (!is_lock_byte(text[i])) return {Scan::kNotLocks};
            result.bits |= letter_bit(text[i]);
        }
        offset += n;
    }
}

Scan scan(const std::string& path, int flags, int& fd) {
    fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {errno == ENOENT ? Scan::kMissing : Scan::kUnreadable, 0, errno};
    return scan(fd);
}

// Takes the letters of `bits` out, moving the rest up in place; the file
// holds only lock bytes, and the writes never pass what has been read.
bool take_out(int fd, uint8_t bits) {
    char text[kPiece];
    off_t read_offset = 0, write_offset = 0;
    for (;;) {
        const ssize_t n = read_at(fd, text, sizeof text, read_offset);
        if (n < 0) return false;
        if (n == 0) break;
        read_offset += n;
        std::size_t kept = 0;
        for (ssize_t i = 0; i < n; ++i)
            if (!(letter_bit(text[i]) & bits)) text[kept++] = text[i];
        if (kept > 0 && pwrite(fd, text, kept, write_offset) != static_cast<ssize_t>(kept)) return false;
        write_offset += static_cast<off_t>(kept);
    }
    return write_offset == read_offset || ftruncate(fd, write_offset) == 0;
}

}  // namespace

uint8_t ConsoleLockState::read() {
    unsigned char flags = 0;
    return read_flags(flags) ? to_bits(flags) : 0;
}

void ConsoleLockState::switch_off(uint8_t bits) {
    unsigned char flags = 0;
    if (!read_flags(flags)) return;
    if (bits & kScrollLock) flags &= ~LED_SCR;
    if (bits & kNumLock) flags &= ~LED_NUM;
    if (bits & kCapsLock) flags &= ~LED_CAP;
    ioctl(0, KDSKBLED, static_cast<unsigned long>(flags));
}

bool ConsoleLockState::available() {
    unsigned char flags = 0;
    return read_flags(flags);
}

FileLockState::FileLockState(std::string path, long long refresh_ns)
    : path_(std::move(path)), refresh_ns_(refresh_ns) {}

uint8_t FileLockState::read() {
    const long long now = monotonic_ns();
    if (fresh_ && now - read_at_ns_ < refresh_ns_) return bits_;
    int fd = -1;
    const Scan found = scan(path_, O_RDONLY, fd);
    if (fd >= 0) close(fd);
    bits_ = found.kind == Scan::kLocks ? found.bits : 0;
    if (found.kind != Scan::kLocks && found.kind != Scan::kMissing) warn_once(found.kind, found.error);
    read_at_ns_ = now;
    fresh_ = true;
    return bits_;
}

void FileLockState::switch_off(uint8_t bits) {
    // Rewritten in place, as `echo C > file` writes it, so a writer holding
    // the file open and anyone watching it keep the same file. A file that
    // holds anything but lock letters is someone's text: never written.
    int fd = -1;
    const Scan found = scan(path_, O_RDWR, fd);
    if (found.kind == Scan::kLocks && (!(found.bits & bits) || take_out(fd, bits))) {
        bits_ = found.bits & static_cast<uint8_t>(~bits);
        read_at_ns_ = monotonic_ns();
        fresh_ = true;
    }
    if (fd >= 0) close(fd);
}

void FileLockState::warn_once(int kind, int error) {
    if (warned_) return;
    warned_ = true;
    std::string text = "ZVLOCKS: ";
    switch (kind) {
        case Scan::kNotLocks:
            text += path_ + " holds more than lock letters; every lock reads as off and the file is not written";
            break;
        case Scan::kNotRegular: text += path_ + " is not a regular file; it is read as every lock off"; break;
        default: text += "cannot read " + path_ + " (" + std::strerror(error) + "); every lock reads as off"; break;
    }
    warn(text);
}

std::unique_ptr<LockState> lock_state_from_environment() {
    if (ConsoleLockState::available()) return std::make_unique<ConsoleLockState>();
    const char* file = get_env("ZVLOCKS");
    if (file && *file) return std::make_unique<FileLockState>(file);
    return std::make_unique<NoLockState>();
}

}  // namespace zv::platform
