// The keyboard's lock states (Scroll, Num and Caps Lock), which the feature
// status poll of the unit driver reads and switches off.
#pragma once

#include <cstdint>

namespace zv::platform {

// Bits as the PC firmware keeps them in its shift-state byte.
constexpr uint8_t kScrollLock = 0x10;
constexpr uint8_t kNumLock = 0x20;
constexpr uint8_t kCapsLock = 0x40;

class LockState {
public:
    virtual ~LockState() = default;
    virtual uint8_t read() = 0;            // the lock bits that are on
    virtual void switch_off(uint8_t bits) = 0;
};

// The keyboard LEDs of the Linux console, when standard input is one; on any
// other terminal every lock reads as off.
class ConsoleLockState final : public LockState {
public:
    uint8_t read() override;
    void switch_off(uint8_t bits) override;
};

// Every lock off, always: for runs without a keyboard of their own.
class NoLockState final : public LockState {
public:
    uint8_t read() override { return 0; }
    void switch_off(uint8_t) override {}
};

}  // namespace zv::platform
