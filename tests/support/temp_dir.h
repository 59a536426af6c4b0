// A test that works in a directory of its own under /tmp, removed after it,
// with the files it makes there.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zv::testing_support {

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir_template[] = "/tmp/zv-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir = dir_template;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Makes the file `name` in the directory with these bytes; its path.
    std::string make(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The bytes of the file `name` in the directory ("" when there is none).
    std::string read(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir;
};

}  // namespace zv::testing_support
