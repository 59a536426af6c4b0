/*
 * Makes a uniquely named directory under /tmp for a test and takes it down again with its
 * contents. Names given to make and read are resolved against the stored path. Removal starts in
 * remove_tree, which handles the top entry by path, then passes an open descriptor to
 * remove_directory, which recurses relative to directories it holds open.
 */
#include "support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace zv::test_support {

TempDir::TempDir(const std::string& prefix) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp writes the chosen suffix over the six X's in place, so the name needs a writable
    // buffer and is stored only after the call.
    if (mkdtemp(name.data()) == nullptr) {
        std::fprintf(stderr, "cannot make %s: %s\n", name.c_str(), std::strerror(errno));
        std::abort();
    }
    path_ = name;
}

TempDir::~TempDir() {
    if (!remove_tree(path_)) std::fprintf(stderr, "%s was not removed whole\n", path_.c_str());
}

std::string TempDir::make(const std::string& name, const std::string& bytes) const {
    const std::string path = *this / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The unnamed stream closes at the end of this statement, so the bytes are written out before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string TempDir::read(const std::string& name) const { return file_bytes(*this / name); }

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

// Empties the directory open as `fd` (taken over), then removes it by
// `name` from `parent`.
bool remove_directory(int parent, const char* name, int fd) {
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
        close(fd);
        return false;
    }
    // All names are gathered before anything is removed, because changing a directory during a
    // readdir scan can leave it unspecified which entries are returned.
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    bool whole = true;
    for (const std::string& entry : names) {
        struct stat st {};
        if (fstatat(dirfd(d), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            whole = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // Opened without following a link that took the directory's
            // place since, and made writable and searchable to empty it.
            fchmodat(dirfd(d), entry.c_str(), 0700, 0);
            const int sub = openat(dirfd(d), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The recursive call stands before `&& whole`, so an earlier failure is remembered
            // without skipping the entries that follow.
            whole = (sub >= 0 && remove_directory(dirfd(d), entry.c_str(), sub)) && whole;
        } else {
            whole = unlinkat(dirfd(d), entry.c_str(), 0) == 0 && whole;
        }
    }
    closedir(d);
    // A directory that still holds something cannot be removed, so one leftover makes each level
    // above it report false too.
    return unlinkat(parent, name, AT_REMOVEDIR) == 0 && whole;
}

}  // namespace

bool remove_tree(const std::string& path) {
    if (path.empty()) return true;
    struct stat st {};
    // A path that does not exist counts as removed; any other lstat failure does not.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
    chmod(path.c_str(), 0700);
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    return remove_directory(AT_FDCWD, path.c_str(), fd);
}

}  // namespace zv::test_support
