#include "platform/file_watch.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zv::platform {

namespace {

// Closed after writing, renamed in (how linkers and editors put a build in
// place), removed or renamed away: each ends a change. A write or a new
// file only says one is still going on.
constexpr uint32_t kEnds = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
constexpr uint32_t kGoingOn = IN_MODIFY | IN_CREATE;
constexpr uint32_t kLost = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
// IN_IGNORED, IN_UNMOUNT and IN_Q_OVERFLOW are missing here because the kernel sends them unasked.
// IN_ONLYDIR makes adding the watch fail when the path is not a directory.
constexpr uint32_t kMask = kEnds | kGoingOn | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

int64_t ns_of(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// The same file, whatever has been written to it.
bool same_file(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode;
}

bool is_link(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

FileStamp stamp_of(const std::string& path) {
    struct stat st {};
    FileStamp s;
    // A file that cannot be examined keeps the default stamp, so its removal and its return both
    // compare as changes.
    if (stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = static_cast<uint64_t>(st.st_size);
    s.modified_ns = ns_of(st.st_mtim);
    s.changed_ns = ns_of(st.st_ctim);
    return s;
}

FileWatch::FileWatch(bool notifications) {
    // Non-blocking, because read_notifications reads until nothing is left. A failure leaves -1,
    // which means polling, just as `notifications` false does.
    if (notifications) notify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

FileWatch::~FileWatch() {
    if (notify_fd_ >= 0) close(notify_fd_);
}

bool FileWatch::add(const std::string& path, std::string& error) {
    File f;
    f.path = path;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        f.directory = ".";
        f.base = path;
    } else {
        f.directory = slash == 0 ? "/" : path.substr(0, slash);
        f.base = path.substr(slash + 1);
    }
    struct stat st {};
    int failure = 0;
    // Each step's errno is its own, though the branches read alike.
    if (stat(f.directory.c_str(), &st) != 0) failure = errno;  // NOLINT(bugprone-branch-clone)
    else if (!S_ISDIR(st.st_mode)) failure = ENOTDIR;
    else if (access(f.directory.c_str(), R_OK | X_OK) != 0) failure = errno;
    if (failure != 0) {
        error = std::strerror(failure);
        return false;
    }
    f.link = is_link(path);
    if (notify_fd_ >= 0 && !f.link) {
        f.watched = stamp_of(f.directory);
        f.wd = inotify_add_watch(notify_fd_, f.directory.c_str(), kMask);
        if (f.wd < 0 && errno != ENOSPC && errno != ENOMEM) {
            error = std::strerror(errno);
            return false;
        }
        // Out of watches: this file is polled.
        if (f.wd < 0) fallback_ = true;
    }
    f.stamp = stamp_of(path);
    files_.push_back(std::move(f));
    return true;
}

bool FileWatch::polling() const { return fallback_ || (!files_.empty() && notify_fd_ < 0); }

void FileWatch::changed(File& f, long long now_ms) {
    f.pending = true;
    f.due_ms = now_ms + kSettleMs;
    f.stamp = stamp_of(f.path);
}

// Only puts off a change already pending. A write alone starts none, since the close after it
// will.
void FileWatch::still_changing(File& f, long long now_ms) {
    if (f.pending) f.due_ms = now_ms + kSettleMs;
}

// Every file sharing the watch goes over to polling and counts as changed, as it may have gone
// with the directory. The watch is removed explicitly because a moved directory would keep it; the
// IN_IGNORED that follows matches no file any more.
void FileWatch::lost_watch(int wd, long long now_ms) {
    for (File& f : files_) {
        if (f.wd != wd) continue;
        f.wd = -1;
        changed(f, now_ms);
    }
    inotify_rm_watch(notify_fd_, wd);
}

void FileWatch::unwatch(File& f) {
    const int wd = f.wd;
    f.wd = -1;
    // Files in one directory share its watch.
    for (const File& other : files_)
        if (other.wd == wd) return;
    inotify_rm_watch(notify_fd_, wd);
}

bool FileWatch::follow(File& f) {
    bool moved = false;
    if (const bool link = is_link(f.path); link != f.link) {
        f.link = link;
        moved = true;
    }
    if (notify_fd_ < 0) return moved;
    // The directory is looked at before the watch is put on it: should it
    // be replaced in between, the next look finds the watch on the old one.
    const FileStamp directory = stamp_of(f.directory);
    if (f.wd >= 0 && (f.link || !same_file(directory, f.watched))) {
        unwatch(f);
        moved = true;
    }
    // Also a directory that went away and came back is watched again; what
    // happened to the file meanwhile is told by its stamp.
    if (f.wd < 0 && !f.link && directory.exists) {
        f.wd = inotify_add_watch(notify_fd_, f.directory.c_str(), kMask);
        f.watched = directory;
    }
    return moved;
}

void FileWatch::read_notifications(long long now_ms) {
    if (notify_fd_ < 0) return;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t n = read(notify_fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                // Notifications were lost: any file may have changed.
                for (File& f : files_) changed(f, now_ms);
                continue;
            }
            if (e->mask & kLost) {
                lost_watch(e->wd, now_ms);
                continue;
            }
            if (e->len == 0) continue;
            for (File& f : files_) {
                if (f.wd != e->wd || f.base != e->name) continue;
                // A link put in the file's place is polled from now on,
                // not only from the next look.
                if (follow(f) || (e->mask & kEnds)) changed(f, now_ms);
                else still_changing(f, now_ms);
            }
        }
    }
}

void FileWatch::look(long long now_ms) {
    if (files_.empty()) {
        next_look_ms_ = -1;
        return;
    }
    if (next_look_ms_ >= 0 && now_ms < next_look_ms_) return;
    next_look_ms_ = now_ms + kPollMs;
    for (File& f : files_) {
        // A watched file's writes are told by notifications; what they
        // cannot tell is another file under the name.
        const bool polled = f.wd < 0;
        const bool moved = follow(f);
        const FileStamp now = stamp_of(f.path);
        if (moved || (polled ? now != f.stamp : !same_file(now, f.stamp))) {
            f.stamp = now;
            f.pending = true;
            f.due_ms = now_ms + kSettleMs;
        }
    }
}

std::vector<int> FileWatch::take_settled(long long now_ms) {
    read_notifications(now_ms);
    look(now_ms);
    std::vector<int> settled;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        File& f = files_[i];
        if (!f.pending || now_ms < f.due_ms) continue;
        // Written again since it was last seen, without a notification
        // yet (or polled): it has not settled.
        const FileStamp now = stamp_of(f.path);
        if (now != f.stamp) {
            f.stamp = now;
            f.due_ms = now_ms + kSettleMs;
            continue;
        }
        f.pending = false;
        settled.push_back(static_cast<int>(i));
    }
    return settled;
}

int FileWatch::wait_ms(long long now_ms) const {
    long long until = -1;
    for (const File& f : files_)
        if (f.pending && (until < 0 || f.due_ms < until)) until = f.due_ms;
    if (next_look_ms_ >= 0 && (until < 0 || next_look_ms_ < until)) until = next_look_ms_;
    if (until < 0) return -1;
    return static_cast<int>(std::clamp(until - now_ms, 0LL, static_cast<long long>(INT_MAX)));
}

}  // namespace zv::platform
