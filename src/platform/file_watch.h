// Watches files for a new build of them: written and closed, replaced by a
// rename, or removed. Notifications come from inotify on the files'
// directories; where it cannot be had the files are polled. What is watched
// is the name, not the file first found under it: every half second the
// name is looked up again, and when it leads elsewhere (a link in its path
// pointed elsewhere, its directory replaced, a link put in its place) the
// watch moves with it and that is a change. A change is handed out only
// once the file has stayed unchanged for the settling time, so that a file
// still being written is not taken half-done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv::platform {

// What a file looks like: enough to tell one build of it from the next.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const std::string& path);

class FileWatch {
public:
    static constexpr int kSettleMs = 200;
    static constexpr int kPollMs = 500;

    // With `notifications` false the files are polled from the start.
    explicit FileWatch(bool notifications = true);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Starts watching the file; its index is the count of files added
    // before it. False with the reason when its directory cannot be
    // watched or read; the file is then not watched at all.
    bool add(const std::string& path, std::string& error);
    // Some file is polled because notifications could not be had for it
    // (a symbolic link, polled anyway, does not count).
    bool polling() const;
    // What to wait on for notifications; -1 when there is none.
    int descriptor() const { return notify_fd_; }
    // Takes in what has happened by now and returns the files that changed
    // and have settled since, in the order they were added.
    std::vector<int> take_settled(long long now_ms);
    // How long a wait may last before take_settled() has work: at most
    // until the next look at the names, -1 before the first
    // take_settled() or with no file at all.
    int wait_ms(long long now_ms) const;

private:
    struct File {
        std::string path;
        std::string directory;
        std::string base;
        int wd = -1;  // -1: polled
        // A symbolic link: its target may be rebuilt anywhere, where no
        // notification of this directory tells of it, so it is polled.
        bool link = false;
        // The directory the watch was put on, as it was then: when the
        // directory's name leads to another one, the watch is moved.
        FileStamp watched;
        FileStamp stamp;
        bool pending = false;
        long long due_ms = 0;
    };
    void read_notifications(long long now_ms);
    // Every half second: each name looked up again, polled files compared.
    void look(long long now_ms);
    // Puts the watch where the name leads now; true when that is no longer
    // where it led (which is a change).
    bool follow(File& f);
    void unwatch(File& f);
    void changed(File& f, long long now_ms);
    void still_changing(File& f, long long now_ms);
    // A directory watch that went away (the directory was removed or
    // moved): its files are polled until it can be watched again.
    void lost_watch(int wd, long long now_ms);

    int notify_fd_ = -1;
    bool fallback_ = false;  // a file is polled for want of notifications
    std::vector<File> files_;
    long long next_look_ms_ = -1;
};

}  // namespace zv::platform
