#include "platform/keys.h"

namespace zv::platform {

KeyDecoder::KeyDecoder(const char*) {}

void KeyDecoder::add_key_string(const std::string& bytes, uint16_t word) {
    strings_.emplace_back(bytes, word);
}

KeyDecoder::Result KeyDecoder::decode(const uint8_t* bytes, std::size_t, bool) {
    uint8_t c = bytes[0];
    if (c == '\n' && after_cr_) {
        after_cr_ = false;
        return {Status::nothing, 0, 1};
    }
    after_cr_ = c == '\r';
    if (c == '\r' || c == '\n') return {Status::key, key::kEnter, 1};
    if (c == 0x7F || c == 0x08) return {Status::key, key::kBackspace, 1};
    if (c == 0x1B) return {Status::key, key::kEscape, 1};
    if (c == 3) return {Status::key, key::kCtrlC, 1};
    if (c == 0x13) return {Status::key, key::kCtrlS, 1};
    return {Status::key, c, 1};
}

}  // namespace zv::platform
