// A directory of a test's own under /tmp, removed with all it holds when
// the object goes, so that a failed ASSERT leaves nothing behind either.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zv::test_support {

class TempDir {
public:
    // Makes /tmp/<prefix>-XXXXXX; a test that cannot have its directory
    // stops there, rather than writing beside the test's own files.
    explicit TempDir(const std::string& prefix = "zv-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of `name` in the directory.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Makes the file `name` (and the directories before it) with these
    // bytes; its path.
    std::string make(const std::string& name, const std::string& bytes) const;
    std::string make(const std::string& name, const std::vector<uint8_t>& bytes) const {
        return make(name, std::string(bytes.begin(), bytes.end()));
    }
    // The bytes of the file `name` ("" when there is none).
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

// Removes `path` and everything below it without following a symbolic link
// anywhere: a link is removed, never what it leads to. Directories without
// write or search permission are opened up first; FIFOs, sockets and
// device nodes are unlinked like files. False when something stayed.
bool remove_tree(const std::string& path);

// The bytes of the file at `path` ("" when there is none).
std::string file_bytes(const std::string& path);

// A test that works in a TempDir: `dir` is its path.
class TempDirTest : public ::testing::Test {
protected:
    std::string make(const std::string& name, const std::string& bytes) { return temp.make(name, bytes); }
    std::string read(const std::string& name) { return temp.read(name); }

    TempDir temp;
    const std::string dir = temp.path();
};

}  // namespace zv::test_support
