// The Motorola S-record reader: "S" type, count, a 2-, 3- or 4-byte
// address, data and the checksum; S0 sign-on, S1 to S3 data, S7 to S9 end.
#pragma once

#include "load/record_reader.h"

namespace zv::load {

class SRecordReader final : public RecordReader {
public:
    explicit SRecordReader(LoadBuffer& buffer) : RecordReader(buffer, "S") {}
    bool next(Record& record, bool accept_any_type) override;
    bool has_program_entry() const override { return true; }
};

}  // namespace zv::load
