#include "load/load_buffer.h"

#include <algorithm>
#include <cstring>

#include "load/record_text.h"
#include "platform/files.h"

namespace zv::load {

namespace {

// The bytes held end with a separator or a Ctrl-Z, and hold a text before
// it: something other than separators and the byte order mark that may
// open the file.
bool ends_a_text(const LoadBuffer& b) {
    const uint8_t last = b.bytes[b.end - 1];
    if (!is_separator(last) && last != kCtrlZ) return false;
    for (std::size_t i = b.front_offset == 0 ? byte_order_mark_length(b.bytes, b.end) : 0; i < b.end; ++i)
        if (!is_separator(b.bytes[i])) return true;
    return false;
}

}  // namespace

std::size_t FileSource::read(uint8_t* into, std::size_t n) {
    if (state != State::kReading) return 0;
    const long got = file_.read(into, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (file_.cancelled()) {
        state = State::kCancelled;
    } else {
        state = State::kFailed;
        error = file_.error();
    }
    return 0;
}

bool FileSource::ready() const { return file_.input_ready(); }

void FileSource::set_cancel_poll(std::function<bool()> poll) { file_.set_cancel_poll(std::move(poll)); }

bool FileSource::seek(uint64_t offset) {
    if (file_.seek(offset)) return true;
    state = State::kFailed;
    error = file_.error();
    return false;
}

std::size_t MemorySource::read(uint8_t* into, std::size_t n) {
    ++reads;
    std::size_t take = std::min(n, size_ - at_);
    if (piece_ != 0) take = std::min(take, piece_);
    if (take == 0) return 0;
    std::memcpy(into, bytes_ + at_, take);
    at_ += take;
    return take;
}

bool MemorySource::seek(uint64_t offset) {
    // Clamping keeps size_ - at_ in read from wrapping; a seek past the end succeeds and the next
    // read gives 0.
    at_ = static_cast<std::size_t>(std::min<uint64_t>(offset, size_));
    return true;
}

void reset(LoadBuffer& b, LoadSource& source) {
    b.source = &source;
    b.pos = 0;
    b.end = 0;
    b.front_offset = 0;
}

std::size_t refill(LoadBuffer& b) {
    const std::size_t kept = b.end - b.pos;
    if (b.pos != 0) std::memmove(b.bytes, b.bytes + b.pos, kept);
    b.front_offset += b.pos;
    b.pos = 0;
    b.end = kept;
    // A short read before the end (a pipe, a signal) is read on, so that
    // the pieces are the same whatever the file lives on. Only a stream
    // whose writer waits gives shorter ones: its records are loaded as they
    // come, and one that keeps it open after the end record completes. A
    // piece that ends at the end of a text still tells the format, as its
    // first text is whole.
    std::size_t added = 0;
    while (b.end < kLoadBufferSize) {
        if (added != 0 && !b.source->ready() && ends_a_text(b)) break;
        const std::size_t got = b.source->read(b.bytes + b.end, kLoadBufferSize - b.end);
        if (got == 0) break;
        b.end += got;
        added += got;
    }
    return added;
}

void empty(LoadBuffer& b) {
    // Adds end, not pos, because the source has already delivered the unread bytes too.
    b.front_offset += b.end;
    b.pos = 0;
    b.end = 0;
}

bool position_at(LoadBuffer& b, uint64_t offset) {
    if (offset >= b.front_offset && offset - b.front_offset < b.end) {
        b.pos = static_cast<std::size_t>(offset - b.front_offset);
        return true;
    }
    b.pos = 0;
    b.end = 0;
    // A file that cannot be positioned holds nothing more for the load.
    if (!b.source->seek(offset)) return false;
    b.front_offset = offset;
    refill(b);
    return true;
}

}  // namespace zv::load
