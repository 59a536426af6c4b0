// Where a load's bytes go. The readers of L (binary_load, record_load)
// place what a request selects into a sink: the unit itself (L), a list of
// the writes L would make (B reads a whole build before any byte of it is
// written), or a compare with the unit's memory (V).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/unit_memory.h"
#include "driver/write_result.h"
#include "load/load_messages.h"

namespace zv::interp {
struct Interpreter;
}

namespace zv::load {

// How a load ended.
enum class LoadOutcome : uint8_t { kCompleted, kFailed, kCancelled };

// How a load ends whose file stopped giving bytes before its end: cancelled
// or failed, as the reading was.
LoadOutcome stopped(const LoadSource& source);

class LoadSink {
public:
    virtual ~LoadSink() = default;
    // The unit's size in bytes: a record placed past it is an error.
    virtual uint32_t size() const = 0;
    // "Load" or "Verify", as the description line names the work.
    virtual const char* verb() const { return "Load"; }

    // A piece of a binary image, as a verified write (its poll as the
    // unit's verified write takes it).
    virtual driver::WriteResult write(uint16_t address, const uint8_t* bytes, uint16_t count,
                                      const driver::WritePoll* poll) = 0;
    // A record file's pieces, through the write-combining buffer, as the
    // unit's buffered writes take them: begin, add, flush, and end once the
    // load is over, however it ends.
    virtual void begin(const driver::WritePoll* poll) = 0;
    virtual driver::WriteResult add(uint16_t address, const uint8_t* bytes, uint16_t count) = 0;
    virtual driver::WriteResult flush() = 0;
    // Blocks written whole since begin.
    virtual uint32_t blocks_written() const { return 0; }
    virtual void end() {}

    // The file was read to its end: L's completion line. False when the
    // sink's own work failed there (V found differences), reported.
    virtual bool completed(interp::Interpreter& in, driver::CorrectedCount corrected, BytesLoaded bytes);
    // The load was cancelled part-way: L's incomplete line.
    virtual void incomplete(interp::Interpreter& in, BytesLoaded bytes, driver::CorrectedCount corrected);
};

// Ends the sink's buffered writes as it goes, however the load ends.
struct BufferedWrites {
    explicit BufferedWrites(LoadSink& s) : sink(s) {}
    ~BufferedWrites() { sink.end(); }
    BufferedWrites(const BufferedWrites&) = delete;
    BufferedWrites& operator=(const BufferedWrites&) = delete;
    LoadSink& sink;
};

// The unit: L's verified and buffered writes.
class UnitSink final : public LoadSink {
public:
    explicit UnitSink(const driver::UnitMemory& memory) : memory_(memory) {}
    uint32_t size() const override { return memory_.size(); }
    driver::WriteResult write(uint16_t address, const uint8_t* bytes, uint16_t count,
                              const driver::WritePoll* poll) override {
        return memory_.verified_write(address, bytes, count, poll);
    }
    void begin(const driver::WritePoll* poll) override { memory_.buffered_begin(poll); }
    driver::WriteResult add(uint16_t address, const uint8_t* bytes, uint16_t count) override {
        return memory_.buffered_add(address, bytes, count);
    }
    driver::WriteResult flush() override { return memory_.buffered_flush(); }
    uint32_t blocks_written() const override { return memory_.buffered_blocks_written(); }
    void end() override { memory_.buffered_end(); }

private:
    driver::UnitMemory memory_;
};

// One write of a staged load, in the order L makes them.
struct StagedWrite {
    enum class Kind : uint8_t { kVerified, kBegin, kAdd, kFlush };
    Kind kind = Kind::kVerified;
    uint16_t address = 0;
    uint16_t count = 0;
    uint32_t at = 0;  // where its bytes start in StagedLoad::bytes
    bool operator==(const StagedWrite&) const = default;
};

// The writes of a whole load file, read but not yet written; and where in
// the load's held output its completion line belongs.
struct StagedLoad {
    std::vector<StagedWrite> writes;
    std::vector<uint8_t> bytes;
    BytesLoaded bytes_loaded;
    std::size_t completion_at = 0;  // in the held output
    // The same writes: the unit would end up as it is.
    bool same_writes(const StagedLoad& other) const { return writes == other.writes && bytes == other.bytes; }
};

// Collects the writes into a StagedLoad; every write "takes". The output is
// held meanwhile (Console::held): the completion line is left out, and
// its place noted, for the writer to print with the real corrected count.
class StagingSink final : public LoadSink {
public:
    StagingSink(StagedLoad& staged, uint32_t size, const std::string& held)
        : staged_(staged), size_(size), held_(held) {}
    uint32_t size() const override { return size_; }
    driver::WriteResult write(uint16_t address, const uint8_t* bytes, uint16_t count,
                              const driver::WritePoll* poll) override;
    void begin(const driver::WritePoll* poll) override;
    driver::WriteResult add(uint16_t address, const uint8_t* bytes, uint16_t count) override;
    driver::WriteResult flush() override;
    bool completed(interp::Interpreter& in, driver::CorrectedCount corrected, BytesLoaded bytes) override;
    // Nothing reached the unit.
    void incomplete(interp::Interpreter& in, BytesLoaded bytes, driver::CorrectedCount corrected) override;

private:
    void keep(StagedWrite::Kind kind, uint16_t address, const uint8_t* bytes, uint16_t count);
    StagedLoad& staged_;
    uint32_t size_;
    const std::string& held_;
};

// Writes a staged load to the unit as L writes as it reads, and prints the
// completion line or the byte that would not take. True when every write
// took. The writes are not polled: a reload once begun is written whole.
bool write_staged(interp::Interpreter& in, const driver::UnitMemory& memory, const StagedLoad& staged);

}  // namespace zv::load
