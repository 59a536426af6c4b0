// The keyboard's lock states (Scroll, Num and Caps Lock), which the feature
// status poll of the unit driver reads and switches off.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zv::platform {

// Bits as the PC firmware keeps them in its shift-state byte.
constexpr uint8_t kScrollLock = 0x10;
constexpr uint8_t kNumLock = 0x20;
constexpr uint8_t kCapsLock = 0x40;

class LockState {
public:
    virtual ~LockState() = default;
    virtual uint8_t read() = 0;  // the lock bits that are on
    virtual void switch_off(uint8_t bits) = 0;
};

// The keyboard LEDs of the Linux console, when standard input is one; on any
// other terminal every lock reads as off.
class ConsoleLockState final : public LockState {
public:
    uint8_t read() override;
    void switch_off(uint8_t bits) override;
    // Standard input is a virtual console whose LEDs can be read.
    static bool available();
};

// Locks kept as letters in a file: C (Caps), N (Num) and S (Scroll), in
// either case, with blanks and line ends between them. Another terminal or
// a script makes a hit with `echo C > file`; switching a lock off takes its
// letter out of the file again. A missing file reads as every lock off; so
// does one that holds anything else or cannot be read, which is never
// written and gets one warning on standard error.
class FileLockState final : public LockState {
public:
    // The file is read again at most once per `refresh_ns`: the monitor
    // polls every unit many times a second.
    explicit FileLockState(std::string path, long long refresh_ns = 2'000'000);
    uint8_t read() override;
    void switch_off(uint8_t bits) override;

private:
    std::string path_;
    long long refresh_ns_;
    long long read_at_ns_ = 0;
    bool fresh_ = false;
    uint8_t bits_ = 0;
    bool warned_ = false;

    void warn_once(int kind, int error);
};

// Every lock off, always: for runs without a keyboard of their own.
class NoLockState final : public LockState {
public:
    uint8_t read() override { return 0; }
    void switch_off(uint8_t) override {}
};

// The real locks on a virtual console; elsewhere the file named by ZVLOCKS
// when it is set; otherwise none.
std::unique_ptr<LockState> lock_state_from_environment();

}  // namespace zv::platform
