#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/clock.h"

namespace zv::platform {

std::string error_text(int error) { return std::strerror(error); }

namespace {

FileFault faults[static_cast<int>(FileOp::kCount)];

// Whether the injected fault of `op` takes this call; errno is then set.
bool injected(FileOp op) {
    FileFault& f = faults[static_cast<int>(op)];
    if (f.error == 0) return false;
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    if (f.times == 0) return false;
    if (f.times > 0) --f.times;
    errno = f.error;
    return true;
}

// The system calls of the service, each behind its seam.
int sys_open(const char* path, int flags, mode_t mode = 0) {
    return injected(FileOp::kOpen) ? -1 : ::open(path, flags, mode);
}
int sys_mkstemp(char* pattern) { return injected(FileOp::kOpen) ? -1 : mkstemp(pattern); }
ssize_t sys_read(int fd, void* buffer, std::size_t n) { return injected(FileOp::kRead) ? -1 : ::read(fd, buffer, n); }
ssize_t sys_write(int fd, const void* bytes, std::size_t n) {
    return injected(FileOp::kWrite) ? -1 : ::write(fd, bytes, n);
}
// Waiting for data or room: short, so that the cancel poll is asked a
// few times a second.
constexpr int kWaitMs = 50;
int sys_poll(int fd, short events, FileOp op) {
    pollfd p{fd, events, 0};
    return injected(op) ? -1 : ::poll(&p, 1, kWaitMs);
}
// A look at a pipe's or device's input that does not wait: above 0 when it
// has data or an end or error to tell, 0 when it has none, below 0 when the
// look failed. No fault is injected here: it only decides whether to read.
int poll_now(int fd) {
    pollfd p{fd, POLLIN, 0};
    int ready;
    do ready = ::poll(&p, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready;
}
int sys_fsync(int fd) { return injected(FileOp::kFsync) ? -1 : fsync(fd); }
int sys_close(int fd) {
    if (injected(FileOp::kClose)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return ::close(fd);
}
off_t sys_lseek(int fd, off_t offset) { return injected(FileOp::kSeek) ? -1 : lseek(fd, offset, SEEK_SET); }
int sys_rename(const char* from, const char* to) { return injected(FileOp::kRename) ? -1 : std::rename(from, to); }

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary's name holds the process id of the save that made it, so
// that a save removes only what a save killed half way left: another
// program saving beside it at the same time keeps its own. One whose
// process is gone, or older than an hour (the id may have been reused), is
// a leftover.
constexpr long kLeftoverAge = 3600;

bool is_leftover(int dir, const char* name, const char* after_prefix) {
    char* end = nullptr;
    errno = 0;
    long pid = std::strtol(after_prefix, &end, 10);
    bool named = end != after_prefix && *end == '-' && errno == 0 && pid > 0 && pid <= INT_MAX;
    if (named && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    struct stat info {};
    if (fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return info.st_mtime < time(nullptr) - kLeftoverAge;
}

void remove_leftovers(const std::string& target) {
    std::string base = replace_temporary_prefix(name_of(target));
    DIR* d = opendir(directory_of(target).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, base.c_str(), base.size()) == 0 &&
            is_leftover(dirfd(d), e->d_name, e->d_name + base.size()))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// Writes all n bytes, going on after interruptions; a full non-blocking
// descriptor (a FIFO whose reader is slow, a device) is waited on, and the
// cancel poll, when there is one, is asked while it waits.
bool write_waiting(int fd, const char* p, std::size_t n, const CancelPoll& cancel, bool& cancelled) {
    while (n > 0) {
        ssize_t w = sys_write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return false;
            const int ready = sys_poll(fd, POLLOUT, FileOp::kWrite);
            if (ready < 0 && errno != EINTR) return false;
            if (ready == 0 && cancel && cancel()) {
                cancelled = true;
                errno = ECANCELED;
                return false;
            }
            continue;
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

bool sync_directory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
    ::close(fd);
    return ok;
}

}  // namespace

void inject_file_fault(const FileFault& fault) { faults[static_cast<int>(fault.op)] = fault; }

void clear_file_faults() {
    for (FileFault& f : faults) f = FileFault{};
}

bool write_all(int fd, const void* bytes, std::size_t n) {
    bool cancelled = false;
    return write_waiting(fd, static_cast<const char*>(bytes), n, nullptr, cancelled);
}

// ---------------------------------------------------------------------------

InputFile::~InputFile() { close(); }

bool InputFile::open(const char* path, std::string& error) {
    close();
    error_.clear();
    cancelled_ = false;
    // Without O_NONBLOCK a FIFO's open waits for a writer, out of the
    // operator's reach.
    int fd = sys_open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    regular_ = S_ISREG(info.st_mode);
    length_ = regular_ ? static_cast<uint64_t>(info.st_size) : 0;
    offset_ = 0;
    return true;
}

bool InputFile::cancel_wait(bool unfed) {
    const CancelPoll& poll = unfed && unfed_ ? unfed_ : cancel_;
    if (!poll || !poll()) return false;
    cancelled_ = true;
    error_ = error_text(ECANCELED);
    return true;
}

long InputFile::read_waiting(void* buffer, std::size_t n) {
    for (;;) {
        // A FIFO that no writer has opened since it was opened here polls
        // as not ready, where a read gives its end at once: so the poll
        // comes first. Ready also covers the end (a writer came and went)
        // and errors, which the read then tells.
        const int ready = sys_poll(fd_, POLLIN, FileOp::kRead);
        if (ready < 0) {
            if (errno == EINTR) continue;
            error_ = error_text(errno);
            return -1;
        }
        const ssize_t r = sys_read(fd_, buffer, n);
        if (r > 0) {
            offset_ += static_cast<uint64_t>(r);
            return static_cast<long>(r);
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN) {
            error_ = error_text(errno);
            return -1;
        }
        if (ready > 0) {
            if (r == 0) return 0;
            continue;
        }
        // Nothing came in the wait. A read that would wait has a writer
        // there; one that gives the end unannounced by the poll has had no
        // writer since the open, unless one came and went just now, which
        // the poll then tells.
        bool unfed = r == 0;
        if (unfed && poll_now(fd_) != 0) continue;
        if (cancel_wait(unfed)) return -1;
    }
}

bool InputFile::input_ready() const {
    if (fd_ < 0 || regular_) return true;
    // An error is the read's to tell.
    return poll_now(fd_) != 0;
}

long InputFile::read(void* buffer, std::size_t n) {
    if (fd_ < 0) return 0;
    cancelled_ = false;
    if (!regular_ && writer_awaited_) return read_waiting(buffer, n);
    for (;;) {
        ssize_t r = sys_read(fd_, buffer, n);
        if (r >= 0) {
            offset_ += static_cast<uint64_t>(r);
            return static_cast<long>(r);
        }
        if (errno == EINTR) continue;
        // A writer is there, its bytes are not yet.
        if (errno == EAGAIN) return read_waiting(buffer, n);
        error_ = error_text(errno);
        return -1;
    }
}

bool InputFile::seek(uint64_t offset) {
    if (fd_ < 0) return false;
    if (offset == offset_) return true;
    if (sys_lseek(fd_, static_cast<off_t>(offset)) < 0) {
        error_ = error_text(errno);
        return false;
    }
    offset_ = offset;
    return true;
}

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    regular_ = false;
    length_ = 0;
    offset_ = 0;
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
    if (fd_ >= 0) sys_close(fd_);
}

bool OutputFile::create(const char* path, std::string& error) {
    // Without O_NONBLOCK a FIFO's open waits for a reader, out of the
    // operator's reach.
    int fd = sys_open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = error_text(errno);
        return false;
    }
    fd_ = fd;
    failed_ = disk_full_ = cancelled_ = false;
    error_.clear();
    return true;
}

void OutputFile::fail(int error) {
    failed_ = true;
    disk_full_ = error == ENOSPC || error == EDQUOT || error == EFBIG;
    error_ = error_text(error);
}

bool OutputFile::write(const void* bytes, std::size_t n) {
    if (fd_ < 0 || failed_) return false;
    if (!write_waiting(fd_, static_cast<const char*>(bytes), n, cancel_, cancelled_)) {
        fail(errno);
        return false;
    }
    return true;
}

bool OutputFile::close() {
    if (fd_ < 0) return !failed_;
    // Some file systems only say at the sync or the close that the data did
    // not fit.
    if (!failed_ && sys_fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
    if (sys_close(fd_) != 0 && !failed_) fail(errno);
    fd_ = -1;
    return !failed_;
}

// ---------------------------------------------------------------------------

namespace {

// The file a signal that ends the run writes out.
LineFile* volatile signal_file = nullptr;

// What a signal that ends the run gives a reader for room, each piece.
constexpr int kSignalWriteWaitMs = 50;

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    return set;
}

// How much of `bytes[0, written)` follows its last line feed.
std::size_t past_last_line(const char* bytes, std::size_t written) {
    std::size_t n = 0;
    while (n < written && bytes[written - 1 - n] != '\n') ++n;
    return n;
}

}  // namespace

LineFile::~LineFile() {
    if (signal_file == this) signal_file = nullptr;
    if (fd_ >= 0) ::close(fd_);
}

bool LineFile::open(const char* path, std::string& error) {
    // O_NONBLOCK stays: a FIFO's open would wait for a reader, and a write
    // to it for room, out of the operator's reach.
    const int fd = sys_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = errno == ENXIO ? "a FIFO that nobody reads" : error_text(errno);
        return false;
    }
    struct stat info {};
    regular_ = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    fd_ = fd;
    size_ = 0;
    sent_ = 0;
    failed_ = false;
    error_.clear();
    signal_file = this;
    return true;
}

void LineFile::fail(const std::string& why) {
    failed_ = true;
    error_ = why;
    if (signal_file == this) signal_file = nullptr;
}

// A regular file takes a short write only when it is full; the line begun
// there is taken back. (O_APPEND: the offset is the end of the file, ours
// unless another program appends to it at the same time.)
void LineFile::cut_to_whole_line(std::size_t written) {
    const std::size_t partial = past_last_line(bytes_, written);
    if (!regular_ || partial == 0) return;
    const off_t end = lseek(fd_, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(partial)) {
        int ignored = ftruncate(fd_, end - static_cast<off_t>(partial));
        (void)ignored;
    }
}

bool LineFile::add(const char* line, std::size_t n) {
    if (fd_ < 0 || failed_) return false;
    if (n > kChunk) {
        fail(error_text(EMSGSIZE));
        return false;
    }
    if (static_cast<std::size_t>(size_) + n > kChunk && !flush()) return false;
    std::memcpy(bytes_ + size_, line, n);
    // The handler sees the line only once all of it is there.
    std::atomic_signal_fence(std::memory_order_release);
    size_ = static_cast<sig_atomic_t>(size_ + static_cast<sig_atomic_t>(n));
    return true;
}

bool LineFile::flush() {
    if (fd_ < 0 || failed_) return !failed_;
    const sigset_t ending = ending_signals();
    long long progress_at = monotonic_ms();
    while (sent_ < size_) {
        sigset_t old;
        sigprocmask(SIG_BLOCK, &ending, &old);
        const ssize_t w = sys_write(fd_, bytes_ + sent_, static_cast<std::size_t>(size_ - sent_));
        const int error = errno;
        if (w > 0) sent_ = static_cast<sig_atomic_t>(sent_ + w);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        if (w > 0) {
            progress_at = monotonic_ms();
            continue;
        }
        if (w < 0 && error == EINTR) continue;
        if (w == 0 || error != EAGAIN) {
            cut_to_whole_line(static_cast<std::size_t>(sent_));
            fail(error_text(w == 0 ? ENOSPC : error));
            return false;
        }
        const int ready = sys_poll(fd_, POLLOUT, FileOp::kWrite);
        if (ready < 0 && errno != EINTR) {
            fail(error_text(errno));
            return false;
        }
        if (ready > 0) continue;
        const WaitVerdict verdict = poll_ ? poll_() : WaitVerdict::kUnattended;
        if (verdict == WaitVerdict::kGiveUp) {
            fail(error_text(ECANCELED));
            return false;
        }
        if (verdict == WaitVerdict::kUnattended && monotonic_ms() - progress_at >= kUnattendedStallMs) {
            fail("nothing was read from it for " + std::to_string(kUnattendedStallMs / 1000) + " s");
            return false;
        }
    }
    sigset_t old;
    sigprocmask(SIG_BLOCK, &ending, &old);
    size_ = 0;
    sent_ = 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return true;
}

bool LineFile::close() {
    if (fd_ < 0) return !failed_;
    flush();
    if (signal_file == this) signal_file = nullptr;
    if (sys_close(fd_) != 0 && !failed_) fail(error_text(errno));
    fd_ = -1;
    return !failed_;
}

std::size_t write_at_signal(int fd, const char* bytes, std::size_t n) {
    std::size_t at = 0;
    while (at < n) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, kSignalWriteWaitMs) <= 0 || !(p.revents & POLLOUT)) break;
        const std::size_t piece = std::min(n - at, static_cast<std::size_t>(PIPE_BUF));
        const ssize_t w = ::write(fd, bytes + at, piece);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        at += static_cast<std::size_t>(w);
    }
    return at;
}

void write_lines_at_signal() {
    LineFile* f = signal_file;
    if (!f || f->fd_ < 0 || f->failed_) return;
    const sig_atomic_t end = f->size_;
    // A reader that makes no room in time is left with the whole lines it
    // has.
    const std::size_t start = static_cast<std::size_t>(f->sent_);
    const std::size_t at = start + write_at_signal(f->fd_, f->bytes_ + start, static_cast<std::size_t>(end) - start);
    f->sent_ = static_cast<sig_atomic_t>(at);
    if (at < static_cast<std::size_t>(end)) f->cut_to_whole_line(at);
}

bool is_directory(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool path_exists(const char* path) {
    struct stat info {};
    return lstat(path, &info) == 0;
}

std::string program_directory(const char* command) {
    std::string name = command ? command : "";
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) return name.substr(0, slash + 1);
    if (name.empty()) return "";
    for (const std::string& dir : path_directories()) {
        const std::string candidate = dir + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return dir;
    }
    return "";
}

std::string running_program_directory() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string path(buffer, static_cast<std::size_t>(n));
    // A program file replaced while it runs (a rebuild) is still in the
    // same directory.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        path.resize(path.size() - kDeleted.size());
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::vector<std::string> path_directories() {
    std::vector<std::string> dirs;
    const char* path = std::getenv("PATH");
    if (!path) return dirs;
    for (const char* p = path;; ++p) {
        const char* end = std::strchr(p, ':');
        std::string dir(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
        dirs.push_back(dir.empty() ? std::string("./") : dir + "/");
        if (!end) return dirs;
        p = end;
    }
}

bool same_place(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string replace_temporary_prefix(const std::string& path) { return path + ".zvsave-"; }

namespace {

// In a sticky directory that anyone may write to (/tmp), a link is followed
// only when it belongs to the user or to the directory's owner, as Linux
// does with fs.protected_symlinks: otherwise anyone could plant a link
// there and have the save write wherever it points. The rule is applied
// here whatever the system's setting.
bool may_follow(const std::string& link, const struct stat& info) {
    if (info.st_uid == geteuid()) return true;
    struct stat dir {};
    if (stat(directory_of(link).c_str(), &dir) != 0) return false;
    if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || dir.st_uid == info.st_uid) return true;
    errno = EACCES;
    return false;
}

// Writes all n bytes to a descriptor opened without waiting, giving up
// when a device or a FIFO's reader takes nothing for five seconds.
bool write_in_time(int fd, const char* p, std::size_t n) {
    int idle = 0;
    while (n > 0) {
        ssize_t w = sys_write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            idle = 0;
            continue;
        }
        if (w == 0) errno = ENOSPC;
        if (w == 0 || (errno != EINTR && errno != EAGAIN)) return false;
        if (errno == EAGAIN) {
            if (++idle > 50) return false;
            pollfd pfd{fd, POLLOUT, 0};
            poll(&pfd, 1, 100);
        }
    }
    return true;
}

// A file that is not a regular one (/dev/null, a FIFO) cannot be replaced
// without turning it into one: it is written where it is, when that can be
// done without waiting. A block device is refused: its first bytes belong
// to a disk.
bool write_into(const std::string& target, const struct stat& info, const void* bytes, std::size_t n,
                std::string& error) {
    if (S_ISDIR(info.st_mode) || S_ISBLK(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? error_text(EISDIR) : "Is a block device";
        return false;
    }
    // A FIFO without a reader fails here with ENXIO rather than waiting.
    int fd = sys_open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = error_text(errno);
        return false;
    }
    bool ok = write_in_time(fd, static_cast<const char*>(bytes), n) &&
              (sys_fsync(fd) == 0 || errno == EINVAL || errno == EROFS);
    if (!ok) error = error_text(errno);
    if (sys_close(fd) != 0 && ok) {
        ok = false;
        error = error_text(errno);
    }
    return ok;
}

// Gives the new file the old one's owner, group and mode. Only root may
// give a file away; anyone else keeps the group when they belong to it,
// and when it cannot be kept the new group gets no more than the old
// file gave to others, so no one can read the file who could not before.
bool keep_owner_and_mode(int fd, const struct stat* old) {
    if (!old) {
        mode_t mask = umask(0);
        umask(mask);
        return fchmod(fd, 0666 & ~mask) == 0;
    }
    mode_t mode = old->st_mode & 07777;
    if (fchown(fd, old->st_uid, old->st_gid) != 0) {
        mode &= 0777;
        if (fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
            mode_t group = (mode >> 3) & mode & 07;
            mode = (mode & ~static_cast<mode_t>(070)) | (group << 3);
        }
    }
    return fchmod(fd, mode) == 0;
}

}  // namespace

bool follow_links(const char* path, std::string& target, std::string& error) {
    // As many links as Linux follows in one path before it gives ELOOP, so
    // that a chain the system opens is followed here too.
    constexpr int kMaxLinks = 40;
    target = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0) {
            if (errno == ENOENT) return true;  // a name still to be made
            error = error_text(errno);
            return false;
        }
        if (!S_ISLNK(info.st_mode)) return true;
        if (!may_follow(target, info)) {
            error = error_text(errno);
            return false;
        }
        char buffer[PATH_MAX];
        ssize_t n = readlink(target.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) {
            error = error_text(errno);
            return false;
        }
        std::string link(buffer, static_cast<std::size_t>(n));
        target = link[0] == '/' ? link : directory_of(target).append("/").append(link);
    }
    error = error_text(ELOOP);
    return false;
}

bool is_regular_file(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

Replace replace_file(const char* path, const void* bytes, std::size_t n, std::string& error) {
    std::string target;
    if (!follow_links(path, target, error)) return Replace::kFailed;
    struct stat old {};
    bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        error = error_text(errno);
        return Replace::kFailed;
    }
    if (exists && !S_ISREG(old.st_mode))
        return write_into(target, old, bytes, n, error) ? Replace::kDone : Replace::kFailed;
    if (exists) {
        // What cannot be read is not thrown away: the user may still mend it.
        int probe = sys_open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            error = error_text(errno);
            return Replace::kUnreadable;
        }
        ::close(probe);
    }
    remove_leftovers(target);
    std::string temporary = replace_temporary_prefix(target) + std::to_string(getpid()) + "-XXXXXX";
    int fd = sys_mkstemp(temporary.data());
    if (fd < 0) {
        error = error_text(errno);
        return Replace::kFailed;
    }
    bool ok = keep_owner_and_mode(fd, exists ? &old : nullptr) && write_all(fd, bytes, n) && sys_fsync(fd) == 0;
    if (!ok) error = error_text(errno);
    if (sys_close(fd) != 0 && ok) {
        ok = false;
        error = error_text(errno);
    }
    if (ok && sys_rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = error_text(errno);
    }
    if (!ok) {
        unlink(temporary.c_str());
        return Replace::kFailed;
    }
    // The new name must survive a power cut as well as the new bytes.
    sync_directory(directory_of(target));
    return Replace::kDone;
}

}  // namespace zv::platform
