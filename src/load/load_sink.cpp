#include "load/load_sink.h"

#include "interp/error_report.h"
#include "load/load_buffer.h"

namespace zv::load {

LoadOutcome stopped(const LoadSource& source) {
    return source.state == LoadSource::State::kCancelled ? LoadOutcome::kCancelled : LoadOutcome::kFailed;
}

bool LoadSink::completed(interp::Interpreter& in, driver::CorrectedCount corrected, BytesLoaded bytes) {
    print_load_completed(in, corrected, bytes);
    return true;
}

void LoadSink::incomplete(interp::Interpreter& in, BytesLoaded bytes, driver::CorrectedCount corrected) {
    print_load_incomplete(in, bytes, corrected);
}

void StagingSink::keep(StagedWrite::Kind kind, uint16_t address, const uint8_t* bytes, uint16_t count) {
    staged_.writes.push_back({kind, address, count, static_cast<uint32_t>(staged_.bytes.size())});
    if (count != 0) staged_.bytes.insert(staged_.bytes.end(), bytes, bytes + count);
}

driver::WriteResult StagingSink::write(uint16_t address, const uint8_t* bytes, uint16_t count,
                                       const driver::WritePoll*) {
    keep(StagedWrite::Kind::kVerified, address, bytes, count);
    return {};
}

void StagingSink::begin(const driver::WritePoll*) { keep(StagedWrite::Kind::kBegin, 0, nullptr, 0); }

driver::WriteResult StagingSink::add(uint16_t address, const uint8_t* bytes, uint16_t count) {
    keep(StagedWrite::Kind::kAdd, address, bytes, count);
    return {};
}

driver::WriteResult StagingSink::flush() {
    keep(StagedWrite::Kind::kFlush, 0, nullptr, 0);
    return {};
}

bool StagingSink::completed(interp::Interpreter&, driver::CorrectedCount, BytesLoaded bytes) {
    staged_.bytes_loaded = bytes;
    staged_.completion_at = held_.size();
    return true;
}

void StagingSink::incomplete(interp::Interpreter& in, BytesLoaded, driver::CorrectedCount corrected) {
    print_load_incomplete(in, BytesLoaded{}, corrected);
}

bool write_staged(interp::Interpreter& in, const driver::UnitMemory& memory, const StagedLoad& staged) {
    UnitSink unit(memory);
    driver::CorrectedCount corrected;
    const BufferedWrites buffered(unit);
    for (const StagedWrite& w : staged.writes) {
        const uint8_t* bytes = staged.bytes.data() + w.at;
        driver::WriteResult written;
        switch (w.kind) {
            case StagedWrite::Kind::kVerified: written = unit.write(w.address, bytes, w.count, nullptr); break;
            case StagedWrite::Kind::kBegin: unit.begin(nullptr); break;
            case StagedWrite::Kind::kAdd: written = unit.add(w.address, bytes, w.count); break;
            case StagedWrite::Kind::kFlush: written = unit.flush(); break;
        }
        corrected += written.corrected;
        if (!written.ok) {
            interp::report_uncorrectable_write(in, written.failing_address);
            return false;
        }
    }
    print_load_completed(in, corrected, staged.bytes_loaded);
    return true;
}

}  // namespace zv::load
