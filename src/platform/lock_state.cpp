#include "platform/lock_state.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/clock.h"
#include "platform/environment.h"

namespace zv::platform {

namespace {

// KDGKBLED / KDSKBLED work on a virtual console only; they fail with ENOTTY
// on pseudo-terminals, which then simply show no lock on.
bool read_flags(unsigned char& flags) {
    return ioctl(0, KDGKBLED, &flags) == 0;
}

uint8_t to_bits(unsigned char flags) {
    uint8_t bits = 0;
    if (flags & LED_SCR) bits |= kScrollLock;
    if (flags & LED_NUM) bits |= kNumLock;
    if (flags & LED_CAP) bits |= kCapsLock;
    return bits;
}

uint8_t letter_bit(char c) {
    switch (c) {
        case 'C': case 'c': return kCapsLock;
        case 'N': case 'n': return kNumLock;
        case 'S': case 's': return kScrollLock;
        default: return 0;
    }
}

// A lock file is a few letters; more than this is not looked at.
constexpr std::size_t kLockFileLimit = 4096;

ssize_t read_some(int fd, char* buffer, std::size_t size) {
    ssize_t n;
    do n = pread(fd, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    return n;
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
    bits_ = 0;
    int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        char text[kLockFileLimit];
        ssize_t n = read_some(fd, text, sizeof text);
        for (ssize_t i = 0; i < n; ++i) bits_ |= letter_bit(text[i]);
        close(fd);
    }
    read_at_ns_ = now;
    fresh_ = true;
    return bits_;
}

void FileLockState::switch_off(uint8_t bits) {
    // Rewritten in place, as `echo C > file` writes it, so a writer holding
    // the file open and anyone watching it keep the same file.
    int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    char text[kLockFileLimit];
    ssize_t n = read_some(fd, text, sizeof text);
    // A file this long is not a lock file written by hand: it is left as it
    // is rather than cut.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof text) {
        std::size_t kept = 0;
        uint8_t left = 0;
        for (ssize_t i = 0; i < n; ++i) {
            const uint8_t bit = letter_bit(text[i]);
            if (bit & bits) continue;
            left |= bit;
            text[kept++] = text[i];
        }
        const bool same = kept == static_cast<std::size_t>(n);
        if (same || (ftruncate(fd, 0) == 0 && pwrite(fd, text, kept, 0) == static_cast<ssize_t>(kept))) {
            bits_ = left;
            read_at_ns_ = monotonic_ns();
            fresh_ = true;
        }
    }
    close(fd);
}

std::unique_ptr<LockState> lock_state_from_environment() {
    if (ConsoleLockState::available()) return std::make_unique<ConsoleLockState>();
    const char* file = get_env("ZVLOCKS");
    if (file && *file) return std::make_unique<FileLockState>(file);
    return std::make_unique<NoLockState>();
}

}  // namespace zv::platform
