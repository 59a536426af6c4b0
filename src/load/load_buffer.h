// The load buffer: every load file is read through it, 8192 bytes at a
// time, so that no record costs a system call of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zv::platform {
class InputFile;
}

namespace zv::load {

constexpr std::size_t kLoadBufferSize = 8192;

// Where the buffer's bytes come from: the open load file, or bytes held in
// memory (tests and fuzzing feed the readers that way).
class LoadSource {
public:
    virtual ~LoadSource() = default;
    // Up to n bytes; 0 at the end of the file, or when reading failed or
    // was cancelled (see state).
    virtual std::size_t read(uint8_t* into, std::size_t n) = 0;
    virtual bool seek(uint64_t offset) = 0;
    // Whether a read now would not wait: bytes, or the end, are there.
    virtual bool ready() const { return true; }
    // What a read that waits asks whether to give up (see
    // platform::InputFile); a source that never waits ignores it. By value,
    // as the sources that keep it take it.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void set_cancel_poll(std::function<bool()> poll) { (void)poll; }

    enum class State : uint8_t { kReading, kFailed, kCancelled };
    // Once not `kReading`, the source gives no more bytes: the loader stops
    // where it is and says why.
    State state = State::kReading;
    std::string error;  // why reading failed, as the system words it
};

class FileSource final : public LoadSource {
public:
    explicit FileSource(platform::InputFile& file) : file_(file) {}
    std::size_t read(uint8_t* into, std::size_t n) override;
    bool seek(uint64_t offset) override;
    bool ready() const override;
    void set_cancel_poll(std::function<bool()> poll) override;

private:
    platform::InputFile& file_;
};

// Bytes in memory, handed out at most `piece` at a time (0: as many as
// asked), as a pipe or a slow file system would.
class MemorySource final : public LoadSource {
public:
    MemorySource(const uint8_t* bytes, std::size_t size, std::size_t piece = 0)
        : bytes_(bytes), size_(size), piece_(piece) {}
    std::size_t read(uint8_t* into, std::size_t n) override;
    bool seek(uint64_t offset) override;
    std::size_t reads = 0;  // calls that were asked for bytes

private:
    const uint8_t* bytes_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

struct LoadBuffer {
    LoadSource* source = nullptr;
    std::size_t pos = 0;        // the read position
    std::size_t end = 0;        // the end of the valid data
    uint64_t front_offset = 0;  // the file offset of bytes[0]
    uint8_t bytes[kLoadBufferSize];
};

// Empties the buffer and makes `source` the file it reads, from its start.
void reset(LoadBuffer& b, LoadSource& source);

// Moves the bytes from the read position to the end to the front and fills
// the room behind them from the source; the read position is then the
// front. Returns the number of new bytes (0 at the end of the file). A
// stream that has nothing more to give yet ends the refill early once the
// bytes held end with a separator or a Ctrl-Z after some other byte, so
// that every record text held is whole.
std::size_t refill(LoadBuffer& b);

// Drops what the buffer holds; the next refill reads on from the file.
void empty(LoadBuffer& b);

// Makes the byte at file offset `offset` the read position: in place when
// it is among the bytes held, else by seeking there and refilling.
// False when the file cannot be positioned there.
bool position_at(LoadBuffer& b, uint64_t offset);

}  // namespace zv::load
