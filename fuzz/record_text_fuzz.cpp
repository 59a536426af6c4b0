// The record text reader on arbitrary bytes, against a plain tokenizer:
// the same texts whatever the reads hand out and wherever the buffer
// boundaries fall, no text longer than the buffer or holding a separator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "load/load_buffer.h"
#include "load/record_text.h"
#include "record_model.h"

namespace {

using namespace zv::fuzz;

std::vector<std::string> reader_texts(const uint8_t* data, std::size_t size, std::size_t piece) {
    zv::load::MemorySource source(data, size, piece);
    zv::load::LoadBuffer buffer;
    zv::load::reset(buffer, source);
    std::vector<std::string> texts;
    zv::load::RecordText t;
    while (zv::load::next_record_text(buffer, t)) {
        require(t.length >= 1 && t.length <= zv::load::kLoadBufferSize, "a text fits the buffer");
        require(t.text >= buffer.bytes && t.text + t.length <= buffer.bytes + buffer.end, "a text lies in the data");
        for (std::size_t i = 0; i < t.length; ++i) require(!separator(t.text[i]), "a text holds no separator");
        texts.emplace_back(reinterpret_cast<const char*>(t.text), t.length);
        require(texts.size() <= size, "the reader ends");
    }
    // Once at the end, it stays there.
    require(!zv::load::next_record_text(buffer, t), "the end stays the end");
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t piece = data[0];
    const std::size_t lead = data[1] * 37u;
    const uint8_t* file = data + 2;
    const std::size_t length = size - 2;

    const std::vector<std::string> want = reference_texts(file, length);
    require(reader_texts(file, length, 0) == want, "the texts are the file's runs of non-separators");
    require(reader_texts(file, length, piece) == want, "short reads change nothing");
    // Separators in front move every buffer boundary and change nothing.
    std::vector<uint8_t> shifted(lead, ' ');
    shifted.insert(shifted.end(), file, file + length);
    require(reader_texts(shifted.data(), shifted.size(), piece) == want, "buffer boundaries change nothing");
    return 0;
}
