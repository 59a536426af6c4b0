#include "driver/driver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "driver/delay.h"
#include "platform/lock_state.h"

namespace zv::driver {

namespace {

using port_access::image_offset;
using port_access::Register;

// Control register values. The unit latches the data lines on a strobe and
// takes the next byte only after the control lines are back at rest.
constexpr uint8_t kControlRest = 0x09;  // between the strobes of a sequence
constexpr uint8_t kControlIdle = 0x0C;  // between sequences
constexpr uint8_t kStrobeCommand = 0x0B;
constexpr uint8_t kStrobeAddressHigh = 0x0D;
constexpr uint8_t kStrobeAddressLow = 0x01;
constexpr uint8_t kStrobeData = 0x08;

// Command bytes; the unit select bits are ORed in when they are sent.
constexpr uint8_t kCommandIdle = 0x0F;
constexpr uint8_t kCommandWrite = 0x05;
constexpr uint8_t kCommandStore = 0x04;
constexpr uint8_t kCommandRead = 0x07;
constexpr uint8_t kCommandFeature = 0x4F;
constexpr uint8_t kCommandResetHigh = 0xCF;
constexpr uint8_t kCommandResetLow = 0x8F;
constexpr uint8_t kCommandArm = 0x0B;

// The data byte of each link probe exchange settles this long before the
// unit is asked for its nibbles.
constexpr uint16_t kProbeSettle = 100;
constexpr int kProbePasses = 3;
// Calibration gives up on a delay above this count.
constexpr uint16_t kDelayLimit = 100;
// The latch delay the read-delay search runs with: long enough for any unit.
constexpr uint16_t kSafeLatchDelay = 100;

}  // namespace

Driver::Driver(port_access::PortAccess& port, platform::LockState& locks, port_access::StoreFaults* faults)
    : port_(port),
      locks_(locks),
      faults_(faults),
      settle_(port.needs_settling()),
      silent_(port.ignores_register_traffic()) {}

Driver::~Driver() {
    for (UnitHandle& entry : handles_) detach(&entry);
}

int Driver::handle_index(const UnitHandle* handle) const {
    for (int i = 0; i < kHandleCount; ++i)
        if (&handles_[i] == handle) return i;
    return -1;
}

uint16_t Driver::image_reference(const UnitHandle* handle) const {
    return handle_index(handle) < 0 ? 0 : handle->image_reference;
}

bool Driver::usable(const UnitHandle* handle) const {
    return handle_index(handle) >= 0 && handle->in_use && handle->image;
}

uint16_t Driver::next_image_reference() {
    // Any non-zero number that no live image carries identifies the image.
    for (;;) {
        if (++image_counter_ == 0) continue;
        bool taken = false;
        for (const UnitHandle& entry : handles_) taken |= entry.image_reference == image_counter_;
        if (!taken) return image_counter_;
    }
}

// ---------------------------------------------------------------------------
// Signalling

void Driver::wait(uint16_t count) {
    const uint32_t spun = settle_ ? busy_wait(count) : (count == 0 ? 0x10000u : count);
    if (wait_observer_) wait_observer_->waited(spun);
}

void Driver::data(const UnitHandle& entry, uint8_t value) {
    if (!silent_) port_.write(entry.link, Register::kData, value);
}

void Driver::control(const UnitHandle& entry, uint8_t value) {
    if (!silent_) port_.write(entry.link, Register::kControl, value);
}

void Driver::strobe(const UnitHandle& entry, uint8_t value) {
    control(entry, value);
    wait(entry.LDelay);
    control(entry, kControlRest);
    wait(entry.LDelay);
}

void Driver::latch(const UnitHandle& entry, uint8_t value, uint8_t strobe_value) {
    data(entry, value);
    strobe(entry, strobe_value);
}

void Driver::command(const UnitHandle& entry, uint8_t code) {
    latch(entry, static_cast<uint8_t>(code | entry.unit_select), kStrobeCommand);
}

void Driver::nibble_select(const UnitHandle& entry, uint8_t nibble) {
    data(entry, nibble);
    // The unit needs time to put the selected nibble on the status lines.
    wait(entry.RDelay);
    if (!silent_) port_.read_status(entry.link);
}

void Driver::open_sequence(const UnitHandle& entry) {
    control(entry, kControlRest);
    wait(entry.LDelay);
    command(entry, kCommandIdle);
}

void Driver::close_sequence(const UnitHandle& entry) {
    command(entry, kCommandIdle);
    control(entry, kControlIdle);
    wait(entry.LDelay);
}

// ---------------------------------------------------------------------------
// Attach, calibration, detach

UnitHandle* Driver::attach(uint16_t port, uint16_t unit, uint16_t size) {
    attach_failure_.clear();
    UnitHandle* free_entry = nullptr;
    for (UnitHandle& entry : handles_) {
        if (!entry.in_use) {
            free_entry = &entry;
            break;
        }
    }
    if (!free_entry) {
        status_ = kStatusTableFull;
        return nullptr;
    }
    UnitHandle& entry = *free_entry;
    entry.in_use = 1;
    entry.image.reset();
    entry.image_reference = 0;

    entry.address_mask = static_cast<uint8_t>(size / 256 - 1);
    entry.upper_address_bits = static_cast<uint8_t>(0 - size / 256);
    // Sizes under 256 bytes get a mask of FFh; the image covers whatever the
    // mask lets an address reach, so no address can leave it.
    entry.image_size = std::max<uint32_t>(size, (entry.address_mask + 1u) * 256u);
    entry.image.reset(new (std::nothrow) uint8_t[entry.image_size]);
    if (!entry.image) {
        status_ = kStatusPortMissing;
        return fail_attach(entry);
    }
    // A fresh image reads like a blank EPROM.
    std::memset(entry.image.get(), 0xFF, entry.image_size);
    entry.image_reference = next_image_reference();
    last_attach_.PortAdrs = entry.image_reference;
    entry.activity_address = entry.image_reference;
    status_ = kStatusUnitFailed;

    entry.link = port_access::Link{port, unit};
    switch (port_.open(port)) {
        case port_access::OpenResult::kOk: entry.port_open = true; break;
        case port_access::OpenResult::kMissing:
            status_ = kStatusPortMissing;
            attach_failure_ = port_.open_failure();
            return fail_attach(entry);
        case port_access::OpenResult::kUnavailable:
            status_ = kStatusPortUnusable;
            attach_failure_ = port_.open_failure();
            return fail_attach(entry);
    }
    if (unit > 3) return fail_attach(entry);

    entry.unit_select = static_cast<uint8_t>(unit * 16);
    entry.LDelay = kSafeLatchDelay;
    open_sequence(entry);
    command(entry, kCommandWrite);
    if (!calibrate(entry, entry.RDelay) || !calibrate(entry, entry.LDelay)) return fail_attach(entry);
    command(entry, kCommandIdle);
    control(entry, kControlIdle);
    wait(entry.LDelay);

    last_attach_.LDelay = entry.LDelay;
    last_attach_.RDelay = entry.RDelay;
    last_attach_.Level = 0;
    return &entry;
}

UnitHandle* Driver::fail_attach(UnitHandle& entry) {
    entry.image.reset();
    entry.image_reference = 0;
    if (entry.port_open) {
        control(entry, kControlIdle);
        wait(entry.LDelay);
        port_.close(entry.link.port);
        entry.port_open = false;
    }
    entry.in_use = 0;
    return nullptr;
}

// Finds the smallest count from 1 up for which the link probe succeeds and
// adds a margin of an eighth (at least 1).
bool Driver::calibrate(UnitHandle& entry, uint16_t& delay) {
    delay = 1;
    while (!link_probe(entry)) {
        if (++delay > kDelayLimit) return false;
    }
    delay = static_cast<uint16_t>(delay + std::max(1, (delay + 4) / 8));
    return true;
}

// Three sweeps of every byte value over the link. Nothing the unit returns
// is checked, so the probe always succeeds once it is done: both delays
// come out as 2.
bool Driver::link_probe(UnitHandle& entry) {
    for (int pass = 0; pass < kProbePasses; ++pass) {
        for (int value = 0; value < 256; ++value) {
            latch(entry, static_cast<uint8_t>(value), kStrobeData);
            data(entry, 0x06);
            wait(kProbeSettle);
            nibble_select(entry, 0x00);
            nibble_select(entry, 0x01);
        }
    }
    return true;
}

void Driver::detach(UnitHandle* handle) {
    if (handle_index(handle) < 0 || !handle->in_use) return;
    handle->in_use = 0;
    handle->image.reset();
    handle->image_reference = 0;
    if (handle->port_open) {
        port_.close(handle->link.port);
        handle->port_open = false;
    }
    // The entry may be attached again to another unit; buffered bytes for
    // this one must not reach it.
    if (buffer_handle_ == handle) buffer_handle_ = nullptr;
}

void Driver::set_delays(UnitHandle* handle, uint16_t read_delay, uint16_t latch_delay) {
    if (handle_index(handle) < 0) return;
    handle->RDelay = read_delay;
    handle->LDelay = latch_delay;
}

// ---------------------------------------------------------------------------
// Memory transfer

void Driver::block_write(UnitHandle* handle, uint16_t address, const uint8_t* source, uint16_t count) {
    write_block(handle, address, source, count, nullptr);
}

bool Driver::Watch::stops_at(uint32_t more) {
    if (!poll || !*poll) return false;
    reached = std::max(reached, base + more);
    if (!stopped && (*poll)(reached, total)) stopped = true;
    return stopped;
}

void Driver::write_block(UnitHandle* handle, uint16_t address, const uint8_t* source, uint16_t count, Watch* watch) {
    if (count == 0 || !usable(handle)) return;
    const UnitHandle& entry = *handle;
    const bool signal = !direct();
    if (signal) {
        open_sequence(entry);
        command(entry, kCommandWrite);
    }
    uint16_t a = address;
    if (signal) latch(entry, static_cast<uint8_t>(a >> 8), kStrobeAddressHigh);
    for (uint16_t i = 0;;) {
        if (signal) latch(entry, static_cast<uint8_t>(a), kStrobeAddressLow);
        a = image_offset(a, entry.address_mask);
        if (!faults_ || faults_->store_takes(entry.link, a, entry.address_mask)) entry.image[a] = source[i];
        if (signal) {
            latch(entry, source[i], kStrobeData);
            command(entry, kCommandStore);
            command(entry, kCommandWrite);
        }
        if (++i == count) break;
        ++a;
        // Between two bytes the unit waits with its control lines at rest.
        if (watch && i % kWritePollStride == 0 && watch->stops_at(i)) break;
        // The unit keeps the latched high address byte from byte to byte
        // (the low byte is latched for each); a new page needs it again.
        if ((a & 0xFF) == 0 && signal) latch(entry, static_cast<uint8_t>(a >> 8), kStrobeAddressHigh);
    }
    if (signal) close_sequence(entry);
}

void Driver::start_read(const UnitHandle& entry, uint16_t address) {
    open_sequence(entry);
    command(entry, kCommandRead);
    latch(entry, static_cast<uint8_t>(address >> 8), kStrobeAddressHigh);
}

template <typename Take>
void Driver::read_sequence(const UnitHandle& entry, uint16_t address, uint16_t count, Watch* watch, Take take) {
    const bool signal = !direct();
    if (signal) start_read(entry, address);
    uint16_t a = address;
    for (uint16_t i = 0;;) {
        if (signal) {
            latch(entry, static_cast<uint8_t>(a), kStrobeAddressLow);
            nibble_select(entry, 0x01);
            nibble_select(entry, 0x00);
        }
        a = image_offset(a, entry.address_mask);
        if (!take(i, entry.image[a])) break;
        if (++i == count) break;
        ++a;
        if (watch && i % kWritePollStride == 0 && watch->stops_at(i)) break;
        // As in a write, a new page needs its high address byte latched.
        if ((a & 0xFF) == 0 && signal) latch(entry, static_cast<uint8_t>(a >> 8), kStrobeAddressHigh);
    }
    if (signal) close_sequence(entry);
}

void Driver::block_read(UnitHandle* handle, uint8_t* destination, uint16_t address, uint16_t count) {
    if (count == 0 || !usable(handle)) return;
    read_sequence(*handle, address, count, nullptr, [destination](uint16_t i, uint8_t byte) {
        destination[i] = byte;
        return true;
    });
}

const uint8_t* Driver::block_compare(UnitHandle* handle, const uint8_t* buffer, uint16_t address, uint16_t count) {
    return compare_block(handle, buffer, address, count, nullptr);
}

const uint8_t* Driver::compare_block(UnitHandle* handle, const uint8_t* buffer, uint16_t address, uint16_t count,
                                     Watch* watch) {
    if (count == 0 || !usable(handle)) return nullptr;
    const uint8_t* differing = nullptr;
    read_sequence(*handle, address, count, watch, [buffer, &differing](uint16_t i, uint8_t byte) {
        if (byte == buffer[i]) return true;
        differing = buffer + i;
        return false;
    });
    return differing;
}

// ---------------------------------------------------------------------------
// Reset line, compare address, feature status

void Driver::set_reset_level(UnitHandle* handle, uint8_t level) {
    if (!usable(handle)) return;
    const UnitHandle& entry = *handle;
    open_sequence(entry);
    if (level) {
        command(entry, kCommandFeature);
        command(entry, kCommandResetHigh);
    } else {
        command(entry, kCommandIdle);
        command(entry, kCommandResetLow);
    }
    close_sequence(entry);
}

void Driver::load_compare_address(UnitHandle* handle, uint16_t address) {
    if (!usable(handle)) return;
    const UnitHandle& entry = *handle;
    open_sequence(entry);
    command(entry, kCommandFeature);
    latch(entry, static_cast<uint8_t>(address), kStrobeAddressLow);
    latch(entry, static_cast<uint8_t>((address >> 8) | entry.upper_address_bits), kStrobeAddressHigh);
    latch(entry, entry.upper_address_bits, kStrobeData);
    close_sequence(entry);
}

uint8_t Driver::poll_feature_status(UnitHandle* handle, uint16_t& address_out, uint8_t arm, uint8_t feature_mask) {
    address_out = 0;
    if (!usable(handle)) return 0;
    UnitHandle& entry = *handle;
    platform::LockState& locks = locks_;

    ++entry.activity_address;
    // Scroll Lock holds the shown address within one 16-byte block.
    if ((locks.read() & platform::kScrollLock) && (entry.activity_address & 0x0F) == 0)
        entry.activity_address = static_cast<uint16_t>(entry.activity_address - 0x10);

    open_sequence(entry);
    if (arm) {
        command(entry, kCommandArm);
        command(entry, kCommandIdle);
    }
    nibble_select(entry, 0x06);

    // Caps Lock and Num Lock stand in for the compare and trigger lines:
    // each press gives one hit and is taken back.
    const uint8_t on = locks.read();
    uint8_t hits = 0;
    uint8_t taken = 0;
    if ((feature_mask & kCompareHit) && (on & platform::kCapsLock)) {
        hits |= kCompareHit;
        taken |= platform::kCapsLock;
    }
    if ((feature_mask & kTriggerHit) && (on & platform::kNumLock)) {
        hits |= kTriggerHit;
        taken |= platform::kNumLock;
    }
    if (taken) locks.switch_off(taken);

    nibble_select(entry, 0x03);
    nibble_select(entry, 0x02);
    nibble_select(entry, 0x05);
    nibble_select(entry, 0x04);
    address_out = image_offset(entry.activity_address, entry.address_mask);

    // After a hit the unit gets the feature command and the upper address
    // bits once more, as at the end of a compare address load.
    if (hits && feature_mask) {
        command(entry, kCommandFeature);
        latch(entry, entry.upper_address_bits, kStrobeData);
    }
    close_sequence(entry);
    return hits;
}

}  // namespace zv::driver
