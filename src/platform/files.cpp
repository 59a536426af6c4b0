#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zv::platform {

std::string error_text(int error) { return std::strerror(error); }

std::FILE* open_for_appending(const char* path, std::string& error) {
    // Opening a FIFO to write waits for a reader; without O_NONBLOCK a
    // FIFO nobody reads would hang the start-up.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = errno == ENXIO ? "a FIFO that nobody reads" : error_text(errno);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "a");
    if (!file) {
        error = error_text(errno);
        ::close(fd);
    }
    return file;
}

namespace {

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows symbolic links to the file they finally name, which need not
// exist yet; a relative link is taken from the directory of the link.
bool resolve_links(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char buffer[PATH_MAX];
        ssize_t n = readlink(target.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) return false;
        std::string link(buffer, static_cast<std::size_t>(n));
        target = link[0] == '/' ? link : directory_of(target) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

std::string name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void remove_leftovers(const std::string& target) {
    std::string base = replace_temporary_prefix(name_of(target));
    DIR* d = opendir(directory_of(target).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, base.c_str(), base.size()) == 0)
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

bool sync_directory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
    ::close(fd);
    return ok;
}

}  // namespace

bool write_all(int fd, const void* bytes, std::size_t n) {
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd pfd{fd, POLLOUT, 0};
                poll(&pfd, 1, 100);
                continue;
            }
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// ---------------------------------------------------------------------------

InputFile::~InputFile() { close(); }

bool InputFile::open(const char* path, std::string& error) {
    close();
    error_.clear();
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = error_text(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = error_text(errno);
        ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = error_text(EISDIR);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    length_ = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
    return true;
}

long InputFile::read(void* buffer, std::size_t n) {
    if (fd_ < 0) return 0;
    for (;;) {
        ssize_t r = ::read(fd_, buffer, n);
        if (r >= 0) return static_cast<long>(r);
        if (errno == EINTR) continue;
        error_ = error_text(errno);
        return -1;
    }
}

bool InputFile::seek(uint64_t offset) {
    if (fd_ < 0) return false;
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        error_ = error_text(errno);
        return false;
    }
    return true;
}

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    length_ = 0;
}

// ---------------------------------------------------------------------------

int TextReader::raw() {
    if (pos_ == count_) {
        if (ended_) return kEnd;
        base_ += count_;
        pos_ = count_ = 0;
        long n = file_.read(buffer_, sizeof buffer_);
        if (n < 0) return kError;
        if (n == 0) {
            ended_ = true;
            return kEnd;
        }
        count_ = static_cast<std::size_t>(n);
    }
    return buffer_[pos_++];
}

uint64_t TextReader::position() const { return base_ + pos_ - (holding_ ? 1 : 0); }

bool TextReader::seek(uint64_t offset) {
    if (!file_.seek(offset)) return false;
    base_ = offset;
    pos_ = count_ = 0;
    ended_ = holding_ = false;
    return true;
}

bool TextFile::open(const char* path, std::string& error) {
    if (!file_.open(path, error)) return false;
    reader_.seek(0);
    return true;
}

int TextReader::get() {
    int c;
    if (holding_) {
        c = held_;
        holding_ = false;
    } else {
        c = raw();
    }
    if (c == 0x1A) {
        ended_ = true;
        pos_ = count_;
        return kEnd;
    }
    if (c == '\r') {
        int next = raw();
        if (next == '\n') return '\n';
        held_ = next;  // a lone CR stays as it is
        holding_ = true;
    }
    return c;
}

// ---------------------------------------------------------------------------

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::create(const char* path, std::string& error) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = error_text(errno);
        return false;
    }
    fd_ = fd;
    failed_ = false;
    error_.clear();
    return true;
}

bool OutputFile::write(const void* bytes, std::size_t n) {
    if (fd_ < 0 || failed_) return false;
    if (!write_all(fd_, bytes, n)) {
        failed_ = true;
        error_ = error_text(errno);
        return false;
    }
    return true;
}

bool OutputFile::close() {
    if (fd_ < 0) return !failed_;
    // Some file systems only say at the sync or the close that the data did
    // not fit.
    if (!failed_ && fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        failed_ = true;
        error_ = error_text(errno);
    }
    if (::close(fd_) != 0 && !failed_) {
        failed_ = true;
        error_ = error_text(errno);
    }
    fd_ = -1;
    return !failed_;
}

bool is_directory(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool path_exists(const char* path) {
    struct stat info {};
    return lstat(path, &info) == 0;
}

std::string search_path(const char* name) {
    std::string found = name;
    if (access(found.c_str(), F_OK) == 0) return found;
    const char* path = std::getenv("PATH");
    if (!path) return "";
    for (const char* p = path;; ++p) {
        const char* end = std::strchr(p, ':');
        std::string dir(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
        found = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(found.c_str(), F_OK) == 0) return found;
        if (!end) return "";
        p = end;
    }
}

std::string program_directory(const char* command) {
    std::string name = command ? command : "";
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) return name.substr(0, slash + 1);
    const char* path = std::getenv("PATH");
    if (name.empty() || !path) return "";
    for (const char* p = path;; ++p) {
        const char* end = std::strchr(p, ':');
        std::string dir(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
        dir = dir.empty() ? std::string("./") : dir + "/";
        std::string candidate = dir + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return dir;
        if (!end) return "";
        p = end;
    }
}

std::string replace_temporary_prefix(const std::string& path) { return path + ".zvsave-"; }

bool replace_file(const char* path, const void* bytes, std::size_t n, std::string& error) {
    std::string target;
    if (!resolve_links(path, target)) {
        error = error_text(errno);
        return false;
    }
    remove_leftovers(target);
    std::string temporary = replace_temporary_prefix(target) + "XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = error_text(errno);
        return false;
    }
    struct stat old {};
    mode_t mode;
    if (stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, bytes, n) && fsync(fd) == 0;
    if (!ok) error = error_text(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = error_text(errno);
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = error_text(errno);
    }
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The new name must survive a power cut as well as the new bytes.
    sync_directory(directory_of(target));
    return true;
}

}  // namespace zv::platform
