#include <gtest/gtest.h>

#include "platform/keys.h"

namespace zv::platform {
namespace {

TEST(KeyDecoder, PlainByte) {
    KeyDecoder d;
    const uint8_t a = 'a';
    auto r = d.decode(&a, 1, false);
    EXPECT_EQ(r.status, KeyDecoder::Status::key);
    EXPECT_EQ(r.word, 'a');
}

}  // namespace
}  // namespace zv::platform
