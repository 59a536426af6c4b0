// The Intel hex record reader: ":LLAAAATT" data "CC", types 00 to 05.
#pragma once

#include "load/record_reader.h"

namespace zv::load {

class IntelHexReader final : public RecordReader {
public:
    explicit IntelHexReader(LoadBuffer& buffer) : RecordReader(buffer, "Hex") {}
    bool next(Record& record, bool accept_any_type) override;
    void restart() override;

private:
    // The bytes of the last data record that lay past offset FFFF: the
    // next call delivers them at offset 0000 of the same base.
    uint8_t split_[kRecordDataSize] = {};
    uint16_t split_count_ = 0;
    bool linear_ = false;  // the last base record was a linear one
};

}  // namespace zv::load
