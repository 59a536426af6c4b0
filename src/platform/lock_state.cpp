#include "platform/lock_state.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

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

}  // namespace zv::platform
