// The file service every command shares: files read whole or in pieces (with
// DOS text rules where the file is text), files created for writing with
// every write error reported, and the atomic replace used for settings.
// Errors come back as the C library's text for the error number.
#pragma once

#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zv::platform {

// Writes all n bytes, going on after interruptions and waiting out a full
// non-blocking descriptor. False on any other failure.
bool write_all(int fd, const void* bytes, std::size_t n);

// The operations of the file service that a test can make fail.
enum class FileOp : uint8_t { kOpen, kRead, kWrite, kFsync, kClose, kRename, kSeek, kCount };

// A test seam: the next calls of `op` anywhere in the file service fail
// with `error` as errno, after `skip` calls that succeed and for `times`
// calls (-1: all of them), so that each failure path can be reached without
// a broken disk. The failing call does nothing else (a failed close still
// lets the descriptor go). Waiting for a pipe or a device to have data, or
// room, counts as reading or writing it. Production never sets one.
struct FileFault {
    FileOp op = FileOp::kOpen;
    int error = 0;
    int skip = 0;
    int times = -1;
};
void inject_file_fault(const FileFault& fault);
void clear_file_faults();

// Asked while a read or a write waits on a pipe, a FIFO or a device: true
// gives the operation up (the caller has told the operator why).
using CancelPoll = std::function<bool()>;

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False with the reason in `error` ("Is a directory" for a directory,
    // which opens on Linux but holds nothing to read). Never waits: a FIFO
    // opens at once, writer or not.
    bool open(const char* path, std::string& error);
    bool is_open() const { return fd_ >= 0; }
    // A regular file; anything else (a FIFO, a device) may have to be
    // waited for and read only once, front to back.
    bool is_regular() const { return regular_; }
    // Whether length() is the file's length: a regular file whose size is
    // not 0. Pipes, devices and the files of /proc, which say 0 whatever
    // they hold, are streams whose length shows only by reading them.
    bool size_known() const { return length_ > 0; }
    uint64_t length() const { return length_; }
    // Polled while a read waits for data; none: a read waits as long as it
    // takes. `unfed`, when given, is polled instead while the file is a
    // FIFO that no writer has opened since it was opened here: a wait that
    // only another program can end, where a writer's slow bytes are worth
    // waiting for.
    void set_cancel_poll(CancelPoll poll, CancelPoll unfed = nullptr) {
        cancel_ = std::move(poll);
        unfed_ = std::move(unfed);
    }
    // Off: a FIFO that has no writer reads as ended at once, as a file of
    // settings that nobody feeds; a writer's slow bytes are still waited
    // for. On (the default): a FIFO waits for its writer to come.
    void set_writer_awaited(bool awaited) { writer_awaited_ = awaited; }
    // Up to n bytes; 0 at the end of the file, -1 on an error (see error())
    // or when the cancel poll gave the read up (see cancelled()).
    long read(void* buffer, std::size_t n);
    // Going to the offset already reached needs no seek, so a stream can be
    // "positioned" where it is.
    bool seek(uint64_t offset);
    const std::string& error() const { return error_; }
    bool cancelled() const { return cancelled_; }
    // A read now would not wait: a regular file, or a stream with bytes or
    // its end there (or no more open).
    bool input_ready() const;
    void close();

private:
    // Waits until the descriptor has data or its end, and reads it: what
    // read() returns.
    long read_waiting(void* buffer, std::size_t n);
    bool cancel_wait(bool unfed);

    int fd_ = -1;
    bool regular_ = false;
    bool cancelled_ = false;
    bool writer_awaited_ = true;
    uint64_t length_ = 0;
    uint64_t offset_ = 0;
    CancelPoll cancel_;
    CancelPoll unfed_;
    std::string error_;
};

// A file read as DOS text mode read it: CR LF comes as LF, and a Ctrl-Z
// byte ends the file (DOS editors wrote one at the end).
class TextReader {
public:
    static constexpr int kEnd = -1;
    static constexpr int kError = -2;

    explicit TextReader(InputFile& file) : file_(file) {}
    // The next byte, kEnd at the end of the text, kError when reading failed
    // (the file's error() says why).
    int get();
    // The file offset of the next byte get() takes, to come back to with
    // seek(). The reader starts at offset 0.
    uint64_t position() const;
    bool seek(uint64_t offset);

private:
    int raw();

    InputFile& file_;
    unsigned char buffer_[4096];
    uint64_t base_ = 0;  // the file offset of buffer_[0]
    std::size_t pos_ = 0;
    std::size_t count_ = 0;
    bool ended_ = false;
    bool holding_ = false;  // a byte was read ahead after a CR
    int held_ = 0;
};

// A DOS text file kept open for reading, whose places can be noted and gone
// back to.
class TextFile {
public:
    bool open(const char* path, std::string& error);
    bool is_regular() const { return file_.is_regular(); }
    void set_cancel_poll(CancelPoll poll, CancelPoll unfed = nullptr) {
        file_.set_cancel_poll(std::move(poll), std::move(unfed));
    }
    const std::string& error() const { return file_.error(); }
    bool cancelled() const { return file_.cancelled(); }
    int get() { return reader_.get(); }
    uint64_t position() const { return reader_.position(); }
    bool seek(uint64_t offset) { return reader_.seek(offset); }

private:
    InputFile file_;
    TextReader reader_{file_};
};

// A file created (or truncated) for writing, mode 0666 less the umask.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // closes without reporting; call close() to know
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Never waits: a FIFO without a reader fails ("No such device or
    // address").
    bool create(const char* path, std::string& error);
    // Polled while a write waits for a slow reader of a FIFO or a device.
    void set_cancel_poll(CancelPoll poll) { cancel_ = std::move(poll); }
    // False, with the reason kept, when not all bytes were written.
    bool write(const void* bytes, std::size_t n);
    // Flushes to the file and closes it; false when that or any earlier
    // write failed, so a file that is not all there is never reported good.
    bool close();
    const std::string& error() const { return error_; }
    // The failure was the disk or the quota being full, or the file
    // reaching the size the process may write.
    bool disk_full() const { return disk_full_; }
    bool cancelled() const { return cancelled_; }

private:
    void fail(int error);

    int fd_ = -1;
    bool failed_ = false;
    bool disk_full_ = false;
    bool cancelled_ = false;
    CancelPoll cancel_;
    std::string error_;
};

bool is_directory(const char* path);

// The system's text for an error number.
std::string error_text(int error);

// What a write that waits for a slow reader is told each time it has
// waited a while: go on, give up (the operator has said so), or go on with
// no one left to ask, so that a reader that takes nothing for
// LineFile::kUnattendedStallMs is given up.
enum class WaitVerdict : uint8_t { kGoOn, kGiveUp, kUnattended };
using WaitPoll = std::function<WaitVerdict()>;

// A file that takes whole lines appended (made when missing, 0666 less the
// umask) and never holds the program up: it is opened without waiting (a
// FIFO that nobody reads is refused at once), and a reader that makes no
// room is waited for only while the poll says so. Lines are kept and
// written in chunks of whole lines no longer than PIPE_BUF, which a pipe
// takes whole or not at all, so the file never ends inside a line: not at
// a fault, not when the program is killed (write_lines_at_signal), and a
// regular file that filled up in the middle of one is cut back to its last
// line end. One at a time is written out at a signal: the last opened.
class LineFile {
public:
    static constexpr long long kUnattendedStallMs = 10'000;

    LineFile() = default;
    ~LineFile();  // closes without writing what is still kept
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    bool open(const char* path, std::string& error);
    // Asked while a write waits for room; none: as WaitVerdict::kUnattended.
    void set_wait_poll(WaitPoll poll) { poll_ = std::move(poll); }
    // One line, its line feed included; false once the file has failed.
    bool add(const char* line, std::size_t n);
    // Writes what is kept; false with the reason in error() when the file
    // failed now or before. Nothing more is written after a failure.
    bool flush();
    // Flushes and closes; false when that or anything before failed.
    bool close();
    const std::string& error() const { return error_; }

private:
    friend void write_lines_at_signal();
    void fail(const std::string& why);
    void cut_to_whole_line(std::size_t written);

    static constexpr std::size_t kChunk = PIPE_BUF;
    // Read by the signal handler: the bytes before `size` are whole lines,
    // those before `sent` are in the file.
    char bytes_[kChunk];
    volatile sig_atomic_t size_ = 0;
    volatile sig_atomic_t sent_ = 0;
    int fd_ = -1;
    bool regular_ = false;
    bool failed_ = false;
    WaitPoll poll_;
    std::string error_;
};

// For the handler of a signal that ends the run: writes the lines the open
// LineFile still keeps, waiting a moment for room, and never leaves it
// inside a line that it could not complete. Async-signal-safe.
void write_lines_at_signal();

// The signals that end the run: those sent from outside, and SIGINT, which
// ends a script's run. Held off while output is written and counted, so
// that a handler never writes a byte twice.
inline constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

// For the handler of a signal that ends the run: writes `bytes` to `fd` in
// pieces of at most PIPE_BUF (which a pipe with room takes without
// waiting), giving the reader a moment for room before each, so that a
// reader that has stopped does not hold up the end for good. Returns how
// many bytes went out. Async-signal-safe.
std::size_t write_at_signal(int fd, const char* bytes, std::size_t n);

// The directory, with its trailing "/", of the program a shell would run for
// `command`: the command's own directory when it holds a "/", otherwise the
// first directory of PATH with an executable file of that name (an empty
// entry is the current directory, "./"). Empty when there is none.
std::string program_directory(const char* command);

// The directory, with its trailing "/", of the program's own file as the
// system started it, every link on the way resolved (/proc/self/exe): for
// a program started through a link in ~/bin, the directory the link leads
// to. Empty when the system does not say.
std::string running_program_directory();

// The directories of PATH in their order, each with its trailing "/" (an
// empty entry is the current directory, "./"); none when PATH is unset.
std::vector<std::string> path_directories();

// Whether two paths name the same thing: the same text, or both there and
// one file or directory (reached through links or "..").
bool same_place(const std::string& a, const std::string& b);

// Whether anything is there under that name: a file, a directory, or a
// symbolic link even when what it points to is gone.
bool path_exists(const char* path);

// Follows the symbolic links `path` names to the file they end at, which
// need not exist yet (a relative link is taken from the link's directory).
// In a sticky directory that anyone may write to, only a link owned by the
// user or by the directory's owner is followed, as Linux's protected
// symlinks rule has it; any other is refused with "Permission denied".
bool follow_links(const char* path, std::string& target, std::string& error);

// Whether `path` (through links) is a regular file.
bool is_regular_file(const char* path);

enum class Replace : uint8_t { kDone, kUnreadable, kFailed };

// Puts `bytes` where `path` (through its links) leads without ever leaving
// a torn file: they are written to a temporary beside the target, with the
// old file's owner, group and mode as far as they can be kept, synced and
// renamed over the old file. A target that is not a regular file (a device,
// a FIFO) is never replaced: it is written in place when it can be opened
// without waiting, and a block device or directory is refused. A regular
// file that cannot be read is kept (`kUnreadable`). Temporaries left by a
// save that was killed are removed first; those of a save still running
// are not. The reason of a failure is in `error`.
Replace replace_file(const char* path, const void* bytes, std::size_t n, std::string& error);

// The name prefix of replace_file's temporaries: "<name>.zvsave-"; the
// saving process's id and a "-" follow.
std::string replace_temporary_prefix(const std::string& path);

}  // namespace zv::platform
