// Verified writes, the write-combining buffer and the unit memory check:
// every write is read back, and bytes that did not take are written again.
#include <algorithm>
#include <cstring>

#include "driver/driver.h"

namespace zv::driver {

namespace {

constexpr int kAttemptsPerByte = 5;
constexpr uint32_t kAttemptsPerCall = 10000;

// Alternating bits, all ones, all zeros and a walking one: a stuck or
// shorted data line shows in at least one of them.
constexpr uint8_t kTestPattern[16] = {0x55, 0xAA, 0xFF, 0x5A, 0xA5, 0x3C, 0xC3, 0x00,
                                      0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
// Five blocks spread over the largest device; smaller ones wrap them.
constexpr uint16_t kTestBlocks[] = {0x0000, 0x3333, 0x6666, 0x9999, 0xCCCC};
constexpr int kTestTries = 3;

}  // namespace

WriteResult Driver::verified_write(UnitHandle* handle, uint32_t device_size, uint16_t address, const uint8_t* source,
                                   uint16_t count, const WritePoll* poll) {
    WriteResult result;
    if (count == 0) return result;
    if (!usable(handle)) return {false, {}, address};
    // The unit decodes all 16 address lines, so a device smaller than 64 KB
    // appears at every multiple of its size; each of those copies is written.
    const uint32_t passes = device_size == 0 || device_size > 0x10000 ? 1 : 0x10000 / device_size;
    // Each pass writes its copy and reads it back: two steps a byte.
    Watch watch{poll, passes * 2 * count};
    uint32_t tally = 0;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        const uint16_t start = static_cast<uint16_t>(address + pass * device_size);
        watch.base = pass * 2 * count;
        // A copy written before is not undone; this one is not begun.
        if (pass > 0 && watch.stops_at(0)) break;
        write_block(handle, start, source, count, &watch);
        if (watch.stopped) break;
        watch.base += count;
        while (const uint8_t* differing = compare_block(handle, source, start, count, &watch)) {
            const uint16_t failing = static_cast<uint16_t>(start + (differing - source));
            bool taken = false;
            for (int attempt = 0; attempt < kAttemptsPerByte && !taken; ++attempt) {
                ++tally;
                block_write(handle, failing, differing, 1);
                taken = block_compare(handle, differing, failing, 1) == nullptr;
            }
            if (tally > kAttemptsPerCall || !taken) {
                result.ok = false;
                result.failing_address = failing;
                return result;
            }
            ++result.corrected.value;
        }
        if (watch.stopped) break;
    }
    result.stopped = watch.stopped;
    return result;
}

void Driver::buffered_begin(UnitHandle* handle, uint32_t device_size, const WritePoll* poll) {
    buffer_handle_ = handle;
    buffer_device_size_ = device_size;
    buffer_poll_ = poll;
    buffer_blocks_written_ = 0;
    buffer_count_ = 0;
}

WriteResult Driver::buffered_add(uint16_t address, const uint8_t* source, uint16_t length) {
    WriteResult result;
    // A piece longer than the buffer goes in buffer-sized parts; the part
    // after a full buffer flushes it, as any piece that does not fit would.
    while (length > kWriteBufferSize) {
        const WriteResult part = buffered_add(address, source, kWriteBufferSize);
        result.corrected += part.corrected;
        if (!part.ok) return {false, result.corrected, part.failing_address};
        if (part.stopped) return {true, result.corrected, 0, true};
        address = static_cast<uint16_t>(address + kWriteBufferSize);
        source += kWriteBufferSize;
        length = static_cast<uint16_t>(length - kWriteBufferSize);
    }
    uint16_t offset = 0;
    if (buffer_count_ == 0) {
        buffer_start_ = address;
    } else if (buffer_start_ <= address && address <= static_cast<uint16_t>(buffer_start_ + buffer_count_) &&
               (address - buffer_start_) + length < kWriteBufferSize) {
        offset = static_cast<uint16_t>(address - buffer_start_);
    } else {
        const WriteResult flushed = buffered_flush();
        result.corrected += flushed.corrected;
        if (!flushed.ok) return {false, result.corrected, flushed.failing_address};
        // The piece is not taken: its caller stops here.
        if (flushed.stopped) return {true, result.corrected, 0, true};
        buffer_start_ = address;
    }
    std::memcpy(buffer_.data() + offset, source, length);
    buffer_count_ = std::max<uint16_t>(buffer_count_, static_cast<uint16_t>(offset + length));
    return result;
}

WriteResult Driver::buffered_flush() {
    if (buffer_count_ == 0) return {};
    const uint16_t count = buffer_count_;
    buffer_count_ = 0;
    const WriteResult written = verified_write(buffer_handle_, buffer_device_size_, buffer_start_, buffer_.data(),
                                               count, buffer_poll_);
    if (written.ok && !written.stopped) ++buffer_blocks_written_;
    return written;
}

void Driver::buffered_end() {
    buffer_handle_ = nullptr;
    buffer_poll_ = nullptr;
    buffer_count_ = 0;
}

int Driver::unit_memory_check(UnitHandle* handle) {
    if (!usable(handle)) return 0;
    for (const uint16_t block : kTestBlocks) {
        uint8_t saved[sizeof kTestPattern];
        block_read(handle, saved, block, sizeof saved);
        int tries = kTestTries;
        for (;;) {
            block_write(handle, block, kTestPattern, sizeof kTestPattern);
            if (block_compare(handle, kTestPattern, block, sizeof kTestPattern)) {
                if (tries-- == 0) return 0;
                continue;
            }
            block_write(handle, block, saved, sizeof saved);
            if (block_compare(handle, saved, block, sizeof saved)) {
                // The pattern took, so the memory works; only the old
                // contents would not go back. The check ends here.
                if (tries-- == 0) return 1;
                continue;
            }
            break;
        }
    }
    return 1;
}

}  // namespace zv::driver
