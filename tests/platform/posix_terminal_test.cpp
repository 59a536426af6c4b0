#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "platform/keys.h"
#include "platform/posix_terminal.h"
#include "platform/terminal_output.h"

namespace zv::platform {
namespace {

using Words = std::vector<uint16_t>;

// Sets environment variables for one test and puts them back after it.
class Environment {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->was_set) setenv(it->name.c_str(), it->value.c_str(), 1);
            else unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool was_set;
    };
    std::vector<Saved> saved_;
};

// A pseudo-terminal: the device works on the slave side, the test plays the
// terminal on the master side.
struct Pty {
    int master = -1, slave = -1;
    explicit Pty(unsigned short columns = 100) {
        winsize ws{};
        ws.ws_row = 30;
        ws.ws_col = columns;
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) ADD_FAILURE() << "openpty failed";
        // What the device writes arrives unchanged (no LF to CR LF).
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    ~Pty() {
        close(master);
        close(slave);
    }
    void resize(unsigned short columns, unsigned short rows = 30) {
        winsize ws{};
        ws.ws_row = rows;
        ws.ws_col = columns;
        ioctl(master, TIOCSWINSZ, &ws);
    }
    // Everything written to the terminal so far.
    std::string screen_bytes() {
        std::string out;
        char buf[4096];
        pollfd pfd{master, POLLIN, 0};
        while (poll(&pfd, 1, 50) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
};

std::string all_bytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

TEST(LocaleIsUtf8, FirstSetVariableDecides) {
    const struct {
        const char *lc_all, *lc_ctype, *lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},      {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "en_US.utf8", true},  {nullptr, nullptr, "de_DE.UTF-8@euro", true},
        {nullptr, nullptr, "en_US", false},      {nullptr, nullptr, "en_US.ISO-8859-1", false},
        {"C", nullptr, "en_US.UTF-8", false},    {"", "en_US.UTF-8", "C", true},
        {"", "", "en_US.UTF-8", true},           {nullptr, "POSIX", "en_US.UTF-8", false},
        {"en_GB.Utf_8", nullptr, nullptr, true}, {nullptr, nullptr, "UTF-8", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(locale_is_utf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
    }
}

// On a terminal every byte but BEL, BS, CR and LF is drawn, one column
// each: as its code page 437 glyph in a UTF-8 locale, as '?' otherwise.
TEST(PosixTerminalOutput, DrawsEveryByteButBelBsCrLf) {
    const std::string bytes = all_bytes();
    // The test reads the glyphs back, and measures them, in UTF-8.
    std::string old_locale = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    struct LocaleBack {
        std::string name;
        ~LocaleBack() { std::setlocale(LC_CTYPE, name.c_str()); }
    } back{old_locale};
    for (bool utf8 : {true, false}) {
        Environment env;
        env.set("LC_ALL", utf8 ? "C.UTF-8" : "C");
        env.set("TERM", "xterm-256color");
        Pty pty;
        {
            PosixTerminal t(pty.slave, pty.slave);
            t.put(bytes.data(), bytes.size());
            t.flush();
        }
        std::string shown = pty.screen_bytes();
        std::size_t at = 0;
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(testing::Message() << "byte " << b << (utf8 ? " in UTF-8" : " in C"));
            ASSERT_LT(at, shown.size());
            bool obeyed = b == 7 || b == 8 || b == 10 || b == 13;
            bool plain = obeyed || (b >= 0x20 && b < 0x7F);
            if (plain) {
                EXPECT_EQ(shown[at], static_cast<char>(b));
                ++at;
            } else if (!utf8) {
                EXPECT_EQ(shown[at], '?');
                ++at;
            } else {
                std::mbstate_t st{};
                wchar_t wc = 0;
                std::size_t n = std::mbrtowc(&wc, shown.data() + at, shown.size() - at, &st);
                ASSERT_TRUE(n > 0 && n <= 4) << "not UTF-8";
                EXPECT_GE(wc, 0x20);
                EXPECT_EQ(wcwidth(wc), 1) << "U+" << std::hex << static_cast<unsigned>(wc);
                at += n;
            }
        }
        EXPECT_EQ(at, shown.size());
    }
}

TEST(PosixTerminalOutput, Cp437Glyphs) {
    const struct {
        uint8_t byte;
        const char* glyph;
    } cases[] = {
        {0x01, "☺"}, {0x09, "○"}, {0x1B, "←"}, {0x1F, "▼"}, {0x7F, "⌂"},
        {0x80, "Ç"}, {0xB3, "│"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"},
    };
    for (const auto& c : cases) EXPECT_STREQ(cp437_glyph(c.byte), c.glyph) << int(c.byte);
    for (uint8_t b : {0x07, 0x08, 0x0A, 0x0D, 0x20, 0x41, 0x7E}) EXPECT_EQ(cp437_glyph(b), nullptr) << int(b);
}

// Output that is not a terminal gets the exact bytes and no sequences.
TEST(PosixTerminalOutput, ScriptedOutputKeepsTheBytes) {
    Environment env;
    env.set("TERM", "xterm-256color");
    env.set("LC_ALL", "C.UTF-8");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string bytes = all_bytes();
    {
        PosixTerminal t(fds[0], fds[1]);
        t.setup();
        t.set_cursor_shape(2);
        t.put(bytes.data(), bytes.size());
        t.blank_line(true);
        t.restore();
    }
    close(fds[1]);
    std::string got;
    char buf[1024];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    EXPECT_EQ(got, bytes);
}

TEST(TerminalControls, FollowTheTerminfoEntry) {
    auto none = [](const TerminalControls& c) {
        return c.cursor[0].empty() && c.cursor[1].empty() && c.cursor[2].empty() && c.blank_plain.empty() &&
               c.blank_blink.empty() && c.restore.empty() && c.clear.empty();
    };
    // No entry and not known to take the xterm forms: nothing at all.
    EXPECT_TRUE(none(terminal_controls(nullptr)));
    EXPECT_TRUE(none(terminal_controls("")));
    EXPECT_TRUE(none(terminal_controls("dumb")));
    EXPECT_TRUE(none(terminal_controls("dumb", false)));
    EXPECT_TRUE(none(terminal_controls("zv-no-such-terminal")));
    // Without an entry, the xterm forms for the terminals that take them;
    // the Linux console has no DECSCUSR.
    TerminalControls x = terminal_controls("xterm-zv-no-entry");
    EXPECT_EQ(x.cursor[0], "\x1b[?25l");
    EXPECT_EQ(x.cursor[1], "\x1b[?25h\x1b[3 q");
    EXPECT_EQ(x.cursor[2], "\x1b[?25h\x1b[1 q");
    EXPECT_EQ(x.blank_blink, "\x1b[K\x1b[5m");
    EXPECT_EQ(x.restore, "\x1b[m\x1b[0 q\x1b[?25h\x1b[?1l\x1b>");
    EXPECT_EQ(x.clear, "\x1b[H\x1b[2J");
    TerminalControls lin = terminal_controls("linux", false);
    EXPECT_EQ(lin.cursor[1], "\x1b[?25h");
    EXPECT_EQ(lin.restore.find(" q"), std::string::npos);

    TerminalControls xterm = terminal_controls("xterm-256color");
    TerminalControls screen = terminal_controls("screen-256color");
    TerminalControls vt100 = terminal_controls("vt100");
    if (xterm.cursor[0] == x.cursor[0] && xterm.restore == x.restore) GTEST_SKIP() << "no terminfo entries";
    // The entry's own strings: xterm's cnorm and Se, Ss with its parameter.
    EXPECT_EQ(xterm.cursor[1], "\x1b[?12l\x1b[?25h\x1b[3 q");
    EXPECT_EQ(xterm.cursor[2], "\x1b[?12l\x1b[?25h\x1b[1 q");
    EXPECT_NE(xterm.restore.find("\x1b[2 q"), std::string::npos);
    EXPECT_NE(xterm.restore.find("\x1b[?1l\x1b>"), std::string::npos);  // rmkx
    EXPECT_NE(xterm.clear.find("\x1b[2J"), std::string::npos);
    // screen has no Ss: its very visible cursor stands for the block.
    EXPECT_EQ(screen.cursor[1].find(" q"), std::string::npos);
    EXPECT_NE(screen.cursor[2], screen.cursor[1]);
    // vt100 has no cursor strings, and its padding is not sent.
    EXPECT_TRUE(vt100.cursor[0].empty());
    EXPECT_EQ(vt100.blank_blink, "\x1b[K\x1b[5m");
}

// TERM=dumb: not one escape sequence, whatever the program asks for.
TEST(TerminalControls, DumbTerminalGetsNoSequences) {
    for (const char* term : {"dumb", "xterm-256color"}) {
        Environment env;
        env.set("TERM", term);
        env.set("LC_ALL", "C.UTF-8");
        Pty pty;
        PosixTerminal t(pty.slave, pty.slave);
        t.setup();
        for (int shape : {1, 2, 0}) t.set_cursor_shape(shape);
        t.put("\r", 1);
        t.blank_line(true);
        t.put("x\r", 2);
        t.blank_line(false);
        t.flush();
        t.restore();
        std::string shown = pty.screen_bytes();
        if (std::string(term) == "dumb") EXPECT_EQ(shown, "\rx\r") << testing::PrintToString(shown);
        else EXPECT_NE(shown.find('\x1b'), std::string::npos);
    }
}

// Reads every key from the device until input ends.
Words read_all_keys(PosixTerminal& t) {
    Words words;
    for (;;) {
        uint16_t k = t.wait_key();
        if (t.input_ended() && k == key::kCtrlC) break;
        words.push_back(k);
    }
    return words;
}

// Writes `input` to fd in pieces of `step` bytes from a child process,
// pausing between them so that they arrive apart, and closes it.
pid_t write_in_pieces(int fd, const std::string& input, std::size_t step) {
    pid_t writer = fork();
    if (writer == 0) {
        for (std::size_t at = 0; at < input.size(); at += step) {
            std::string piece = input.substr(at, step);
            if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) _exit(1);
            usleep(200);
        }
        _exit(0);
    }
    close(fd);
    return writer;
}

// Scripted keys: the same bytes give the same keys whether they come whole
// or in reads of any length. A datagram socket makes every write one read;
// a pipe is only copied from until its bytes are taken as keys, and a
// sequence cut between writes waits for its rest.
TEST(PosixTerminalKeys, PipedScriptInPiecesGivesTheSameKeys) {
    std::string params;
    for (int i = 0; i < 20; ++i) params += "1;";
    const std::string input =
        "ab\x1b[A\x1b"
        "x\x1b\x1bOP\r\n\x1b[" +
        std::string(40, '0') + "1Ax\x1b[" + params + "~y\x1b[21;3~\x1b[1\r\x1bOPz";
    const Words expected = {0x1E61,      0x3062, key::kUp, key::kEscape, 0x2D78,      key::kEscape, key::kF1,
                            key::kEnter, 0x2D78, 0x1579,   0x7100,       key::kEnter, key::kF1,     0x2C7A};
    for (bool pipe_input : {false, true}) {
        for (std::size_t step = input.size(); step >= 1; --step) {
            int fds[2];
            pid_t writer = -1;
            if (pipe_input) {
                ASSERT_EQ(pipe(fds), 0);
                writer = write_in_pieces(fds[1], input, step);
            } else {
                ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
                for (std::size_t at = 0; at < input.size(); at += step) {
                    std::string piece = input.substr(at, step);
                    ASSERT_EQ(write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
                }
                close(fds[1]);
            }
            int null = open("/dev/null", O_WRONLY);
            {
                PosixTerminal t(fds[0], null);
                EXPECT_EQ(read_all_keys(t), expected) << (pipe_input ? "pipe" : "socket") << ", pieces of " << step;
            }
            close(null);
            close(fds[0]);
            if (writer > 0) waitpid(writer, nullptr, 0);
        }
    }
}

// Before a child program runs, every byte not yet taken as a key goes back
// to the input, a file's and a pipe's alike; after the child the program
// reads on from where the child stopped.
TEST(PosixTerminalKeys, UnreadInputIsHandedToAChild) {
    const struct {
        const char* what;
        std::string input;
        int taken;  // keys the program takes first
        bool peek;  // and looks at the next one
        std::string left;
    } cases[] = {
        {"after keys", "ab\x1b[Acd", 2, false, "\x1b[Acd"},     {"after a sequence", "\x1b[Acd", 1, false, "cd"},
        {"a key looked at", "ab\x1b[Acd", 2, true, "\x1b[Acd"}, {"the LF of a CR LF", "x\r\nyz", 2, false, "yz"},
        {"an LF on its own", "x\n\nyz", 2, false, "\nyz"},      {"all taken", "x\r\n", 2, false, ""},
    };
    char path[] = "/tmp/zv-handover-XXXXXX";
    int file = mkstemp(path);
    ASSERT_GE(file, 0);
    close(file);
    for (const auto& c : cases) {
        for (bool pipe_input : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (pipe_input ? ", pipe" : ", file"));
            // A long script, so that the program has read far ahead.
            const std::string rest = std::string(100000, '=') + "Q";
            int fd = -1;
            pid_t writer = -1;
            if (pipe_input) {
                int fds[2];
                ASSERT_EQ(pipe(fds), 0);
                writer = write_in_pieces(fds[1], c.input + rest, 1 << 20);
                fd = fds[0];
            } else {
                int out = open(path, O_WRONLY | O_TRUNC);
                ASSERT_EQ(write(out, (c.input + rest).data(), c.input.size() + rest.size()),
                          static_cast<ssize_t>(c.input.size() + rest.size()));
                close(out);
                fd = open(path, O_RDONLY);
            }
            int null = open("/dev/null", O_WRONLY);
            {
                PosixTerminal t(fd, null);
                for (int i = 0; i < c.taken; ++i) t.wait_key();
                if (c.peek) {
                    EXPECT_NE(t.peek_key(), 0);
                }
                t.hand_over_input();
                // The child reads what is left, all but the last byte.
                std::string child(c.left.size() + rest.size() - 1, 0);
                std::size_t got = 0;
                while (got < child.size()) {
                    ssize_t n = read(fd, child.data() + got, child.size() - got);
                    if (n <= 0) break;
                    got += static_cast<std::size_t>(n);
                }
                EXPECT_EQ(child, c.left + rest.substr(0, rest.size() - 1));
                EXPECT_EQ(t.wait_key() & 0xFF, 'Q');
                EXPECT_EQ(t.wait_key(), key::kCtrlC);
                EXPECT_TRUE(t.input_ended());
            }
            close(null);
            close(fd);
            if (writer > 0) waitpid(writer, nullptr, 0);
        }
    }
    unlink(path);
}

// Reads the records of a SOCK_SEQPACKET socket until its writer closes it:
// each record is one write(2) of the writer's.
struct WriteCounter {
    int fds[2] = {-1, -1};
    std::string bytes;
    int writes = 0;
    std::thread reader;
    WriteCounter() {
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) ADD_FAILURE() << "socketpair failed";
        reader = std::thread([this] {
            std::vector<char> buf(1 << 18);
            ssize_t n;
            while ((n = read(fds[0], buf.data(), buf.size())) > 0) {
                bytes.append(buf.data(), static_cast<std::size_t>(n));
                ++writes;
            }
        });
    }
    // The writing end, for the device under test.
    int out() const { return fds[1]; }
    void finish() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
        reader.join();
        close(fds[0]);
    }
};

// Output that is not a terminal goes out in blocks of 64 KB while the keys
// are in hand, from a file or from a pipe, and the same bytes arrive as
// were put.
TEST(PosixTerminalOutput, ScriptedOutputGoesOutInBlocks) {
    const int keys = 20000;
    const std::string answer = "P1U0>=1+2\r\n3 = 3  = #3\r\n";
    char path[] = "/tmp/zv-blocks-XXXXXX";
    int file = mkstemp(path);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, std::string(keys, 'k').data(), keys), keys);
    close(file);
    for (bool pipe_input : {false, true}) {
        SCOPED_TRACE(pipe_input ? "pipe" : "file");
        int in = -1;
        pid_t writer = -1;
        if (pipe_input) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            writer = write_in_pieces(fds[1], std::string(keys, 'k'), 1 << 20);
            in = fds[0];
        } else {
            in = open(path, O_RDONLY);
        }
        WriteCounter out;
        std::string expected;
        {
            PosixTerminal t(in, out.out());
            t.setup();
            for (int i = 0; i < keys; ++i) {
                ASSERT_EQ(t.wait_key() & 0xFF, 'k');
                t.put(answer.data(), answer.size());
                expected += answer;
            }
            EXPECT_EQ(t.wait_key(), key::kCtrlC);
            t.restore();
        }
        out.finish();
        close(in);
        if (writer > 0) waitpid(writer, nullptr, 0);
        EXPECT_EQ(out.bytes.size(), expected.size());
        EXPECT_TRUE(out.bytes == expected) << "not the bytes put";
        // A pipe may run dry for a moment while its writer is still at
        // it, and is written out then.
        const int blocks = static_cast<int>((expected.size() + 65535) / 65536);
        EXPECT_LE(out.writes, blocks + (pipe_input ? 4 : 0));
    }
    unlink(path);
}

// A read that has to wait for its key shows everything first, from a pipe
// and from a key sequence whose rest has not come: whoever drives the
// program waits for the prompt before typing.
TEST(PosixTerminalOutput, ReadThatWaitsShowsTheOutputFirst) {
    for (const std::string& first : {std::string(), std::string("\x1b[")}) {
        SCOPED_TRACE(first.empty() ? "nothing in hand" : "half a sequence in hand");
        int in[2];
        ASSERT_EQ(pipe(in), 0);
        if (!first.empty()) {
            ASSERT_EQ(write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
        }
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        bool shown = false;
        std::thread driver([&] {
            std::string seen;
            char buf[256];
            pollfd pfd{out[0], POLLIN, 0};
            while (seen.find("P1U0>") == std::string::npos && poll(&pfd, 1, 3000) > 0) {
                ssize_t n = read(out[0], buf, sizeof buf);
                if (n <= 0) break;
                seen.append(buf, static_cast<std::size_t>(n));
            }
            shown = seen.find("P1U0>") != std::string::npos;
            // Types the key whether or not the prompt came, so the test ends.
            ssize_t ignored = write(in[1], "A", 1);
            (void)ignored;
            close(in[1]);
        });
        {
            PosixTerminal t(in[0], out[1]);
            t.setup();
            t.put("P1U0>", 5);
            EXPECT_EQ(t.wait_key(), first.empty() ? 0x1E41 : key::kUp);
            t.restore();
        }
        driver.join();
        EXPECT_TRUE(shown) << "the prompt was not written before the read waited";
        for (int fd : {in[0], out[0], out[1]}) close(fd);
    }
}

// Output that fails: nothing more is written and every read answers as at
// the end of input, though keys are still waiting, so that a long command
// stops at its next cancel poll. A reader that has gone is EPIPE.
TEST(PosixTerminalOutput, FailedOutputEndsTheInput) {
    for (bool closed_pipe : {false, true}) {
        SCOPED_TRACE(closed_pipe ? "closed pipe" : "/dev/full");
        int keys[2];
        ASSERT_EQ(pipe(keys), 0);
        ASSERT_EQ(write(keys[1], "abc", 3), 3);
        int out = -1;
        if (closed_pipe) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            close(fds[0]);
            out = fds[1];
        } else {
            out = open("/dev/full", O_WRONLY);
            ASSERT_GE(out, 0);
        }
        {
            PosixTerminal t(keys[0], out);
            t.setup();  // SIGPIPE ignored: the write reports the closed pipe
            EXPECT_EQ(t.wait_key() & 0xFF, 'a');
            EXPECT_EQ(t.output_error(), 0);
            EXPECT_FALSE(t.input_ended());
            t.put("x", 1);
            t.flush();
            EXPECT_EQ(t.output_error(), closed_pipe ? EPIPE : ENOSPC);
            EXPECT_TRUE(t.input_ended());
            EXPECT_EQ(t.peek_key(), key::kCtrlC);
            EXPECT_EQ(t.poll_key(), key::kCtrlC);
            EXPECT_EQ(t.wait_key(), key::kCtrlC);
            t.restore();
        }
        for (int fd : {keys[0], keys[1], out}) close(fd);
    }
}

// A run ended by a signal from outside leaves the output put so far in its
// file or pipe, each byte once, and ends by that signal; the bytes of a put
// still waiting for room in a pipe are the only ones lost.
TEST(PosixTerminalOutput, SignalLeavesThePendingOutput) {
    const struct {
        const char* what;
        int sig;
        bool full_pipe;  // the output is a pipe its reader does not empty
    } cases[] = {
        {"SIGTERM", SIGTERM, false},           {"SIGHUP", SIGHUP, false},
        {"SIGQUIT", SIGQUIT, false},           {"SIGINT", SIGINT, false},
        {"SIGTERM, pipe full", SIGTERM, true}, {"SIGINT, pipe full", SIGINT, true},
    };
    std::string pattern(200000, 0);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        int in[2];
        ASSERT_EQ(pipe(in), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            close(out[0]);
            PosixTerminal t(in[0], out[1]);
            t.setup();
            if (c.full_pipe) {
                // The first block fills the pipe; the second waits for room.
                t.put(pattern.data(), pattern.size());
            } else {
                t.put(pattern.data(), 1000);
                raise(c.sig);
            }
            _exit(0);
        }
        close(out[1]);
        std::string got;
        char buf[4096];
        ssize_t n;
        if (c.full_pipe) {
            // A page of room: the second block's write takes a part and
            // waits again, so the signal finds a write half done.
            usleep(100 * 1000);
            ASSERT_EQ(read(out[0], buf, sizeof buf), static_cast<ssize_t>(sizeof buf));
            got.append(buf, sizeof buf);
            usleep(100 * 1000);
            kill(child, c.sig);
        }
        while ((n = read(out[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
        const std::size_t expected = c.full_pipe ? 2 * 65536 : 1000;
        EXPECT_EQ(got.size(), expected);
        EXPECT_TRUE(got == pattern.substr(0, expected)) << "not the bytes put, in order";
        for (int fd : {out[0], in[0], in[1]}) close(fd);
    }
}

// A keyboard: bytes that come within the Escape wait (ESCDELAY, 50 ms when
// unset) belong to the Escape before them.
TEST(PosixTerminalKeys, EscapeWaitFollowsEscdelay) {
    const struct {
        const char* escdelay;
        const char* first;
        const char* second;  // written 150 ms after the first
        Words words;
    } cases[] = {
        {nullptr,
         "\x1b"
         "a",
         "",
         {0x1E00}},  // together: Alt-A
        {nullptr, "\x1b\x1bOP", "", {key::kAltF1}},
        {nullptr, "\x1b", "[A", {key::kEscape, 0x1A5B, 0x1E41}},  // split: Escape, [, A
        {"20", "\x1b", "a", {key::kEscape, 0x1E61}},
        {"800", "\x1b", "[A", {key::kUp}},  // a slow line
        {"800", "\x1b", "a", {0x1E00}},
        {"nonsense", "\x1b", "[A", {key::kEscape, 0x1A5B, 0x1E41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escdelay ? c.escdelay : "(unset)");
        Environment env;
        env.set("ESCDELAY", c.escdelay);
        env.set("TERM", "xterm-256color");
        Pty pty;
        PosixTerminal t(pty.slave, pty.slave);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ssize_t ignored = write(pty.master, c.first, strlen(c.first));
            usleep(150 * 1000);
            ignored = write(pty.master, c.second, strlen(c.second));
            (void)ignored;
            _exit(0);
        }
        Words words;
        while (words.size() < c.words.size()) words.push_back(t.wait_key());
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(words, c.words);
        usleep(20 * 1000);
        EXPECT_EQ(t.poll_key(), 0);  // nothing more came
    }
}

// Keys from a pty: what the test writes, followed by the time the device
// needs to see it.
void type_into(Pty& pty, const std::string& bytes) {
    ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    usleep(20 * 1000);
}

// A word and whether wait_line_key found it pasted, as text: "P0x1E61".
std::string line_key(PosixTerminal& t) {
    bool pasted = false;
    const uint16_t word = t.wait_line_key(pasted);
    char text[16];
    std::snprintf(text, sizeof text, "%s%04X", pasted ? "P" : "", word);
    return text;
}

// A paste goes to the command line alone: polls, the typed-ahead keys a
// pause drops and a read that waits for a typed key (a question) leave it,
// and take the keys typed around it. The command line takes the paste
// first, in order, then the typed keys.
TEST(PosixTerminalPaste, OnlyTheCommandLineTakesIt) {
    Environment env;
    env.set("TERM", "xterm-256color");
    env.set("LC_ALL", "C");
    Pty pty;
    PosixTerminal t(pty.slave, pty.slave);
    t.setup();
    const std::string paste = "\x1b[200~F4\rD\x1b[201~";
    const std::vector<std::string> pasted = {"P2146", "P0534", "P1C0D", "P2044"};  // F 4 Enter D
    auto takes_the_paste = [&] {
        for (const std::string& k : pasted) EXPECT_EQ(line_key(t), k);
    };

    // A command's cancel polls.
    type_into(pty, "a" + paste + "\x03");
    EXPECT_EQ(t.poll_key(), 0x1E61);
    EXPECT_EQ(t.poll_key(), key::kCtrlC);
    EXPECT_EQ(t.poll_key(), 0);
    takes_the_paste();
    type_into(pty, "x");
    EXPECT_EQ(line_key(t), "2D78");

    // A pause drops what was typed ahead, not what was pasted.
    type_into(pty, "zz" + paste + "zz");
    t.discard_keys();
    EXPECT_EQ(t.poll_key(), 0);
    takes_the_paste();

    // A question waits for a typed key; a key peeked at meanwhile comes
    // after the paste.
    type_into(pty, paste + "n");
    EXPECT_EQ(t.wait_key(), 0x316E);
    takes_the_paste();
    type_into(pty, paste + "y");
    EXPECT_EQ(t.peek_key(), 0x1579);
    takes_the_paste();
    EXPECT_EQ(line_key(t), "1579");
    t.restore();
}

// A paste's end marker may come cut off, later than the Escape wait: the
// paste waits for it, so the key typed after it is not pasted. Given back
// in the middle of a paste, the terminal's next keys are typed ones.
TEST(PosixTerminalPaste, MarkersComeLateOrNotAtAll) {
    Environment env;
    env.set("TERM", "xterm-256color");
    env.set("ESCDELAY", "20");
    Pty pty;
    PosixTerminal t(pty.slave, pty.slave);
    t.setup();
    type_into(pty, "\x1b[200~a\x1b[2");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        usleep(200 * 1000);
        ssize_t ignored = write(pty.master, "01~x", 4);
        (void)ignored;
        _exit(0);
    }
    EXPECT_EQ(t.poll_key(), 0x2D78);  // waits out the rest of the marker
    waitpid(child, nullptr, 0);
    EXPECT_EQ(line_key(t), "P1E61");

    type_into(pty, "\x1b[200~b");
    EXPECT_EQ(t.poll_key(), 0);
    t.restore();
    t.setup();
    type_into(pty, "c");
    EXPECT_EQ(line_key(t), "P3062");
    EXPECT_EQ(line_key(t), "2E63");
    t.restore();
}

// The pasted keys kept while a command runs: the last that fits the limit,
// not the one after it. The typed key after the paste still comes.
TEST(PosixTerminalPaste, KeepsUpToTheLimit) {
    Environment env;
    env.set("TERM", "xterm-256color");
    Pty pty;
    PosixTerminal t(pty.slave, pty.slave);
    t.setup();
    const std::string bytes = "\x1b[200~" + std::string(PosixTerminal::kPasteLimit - 1, 'a') + "bc\x1b[201~x";
    pid_t writer = write_in_pieces(dup(pty.master), bytes, 1 << 16);
    // A command's polls, until the key typed after the paste.
    uint16_t polled = 0;
    for (int i = 0; i < 100000 && polled == 0; ++i) {
        polled = t.poll_key();
        if (polled == 0) usleep(100);
    }
    EXPECT_EQ(polled, 0x2D78);
    waitpid(writer, nullptr, 0);
    std::size_t count = 0;
    std::string last;
    for (std::string k = line_key(t); k[0] == 'P'; k = line_key(t)) {
        ++count;
        last = k;
        if (count == 1) type_into(pty, "y");
    }
    EXPECT_EQ(count, PosixTerminal::kPasteLimit);
    EXPECT_EQ(last, "P3062");
    t.restore();
}

// Bracketed paste is asked for on a terminal that takes it, and off again
// whenever the terminal is given back; never where keys or screen are not
// a terminal, nor on the Linux console or a dumb terminal.
TEST(PosixTerminalPaste, AskedForWhereItWorks) {
    const struct {
        const char* term;
        bool asked;
    } cases[] = {
        {"xterm-256color", true},
        {"tmux-256color", true},
        {"screen", true},
        {"xterm-zv-no-entry", true},
        {"kitty-zv-no-entry", true},
        {"st", true},
        {"st-zv-no-entry", true},
        {"stzv-no-entry", false},
        {"linux", false},
        {"dumb", false},
        {"vt100", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        Environment env;
        env.set("TERM", c.term);
        Pty pty;
        PosixTerminal t(pty.slave, pty.slave);
        for (int round = 0; round < 2; ++round) {
            t.setup();
            t.flush();
            EXPECT_EQ(pty.screen_bytes().find("\x1b[?2004h") != std::string::npos, c.asked);
            t.restore();
            const std::string back = pty.screen_bytes();
            EXPECT_EQ(back.find("\x1b[?2004l") != std::string::npos, c.asked);
            EXPECT_EQ(back.find("\x1b[?2004h"), std::string::npos);
        }
    }
    // Keys from a pipe, or the screen a pipe.
    Environment env;
    env.set("TERM", "xterm-256color");
    Pty pty;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        PosixTerminal keys_piped(fds[0], pty.slave);
        keys_piped.setup();
        keys_piped.restore();
        PosixTerminal screen_piped(pty.slave, fds[1]);
        screen_piped.setup();
        screen_piped.restore();
    }
    close(fds[1]);
    EXPECT_EQ(pty.screen_bytes().find("2004"), std::string::npos);
    char buf[256];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0).find("2004"), std::string::npos);
    close(fds[0]);
}

// The terminal gone: no paste runs any more.
TEST(PosixTerminalPaste, NoneAfterTheInputEnds) {
    Environment env;
    env.set("TERM", "xterm-256color");
    Pty pty;
    PosixTerminal t(pty.slave, pty.slave);
    t.setup();
    type_into(pty, "\x1b[200~ab\x1b[201~");
    EXPECT_EQ(t.poll_key(), 0);
    close(pty.master);
    pty.master = -1;
    usleep(20 * 1000);
    EXPECT_EQ(line_key(t), "2E03");
    EXPECT_TRUE(t.input_ended());
    t.restore();
}

// Stopped and continued (SIGSTOP, SIGCONT, as a shell's fg sends it), the
// program hears of it once: a reader waiting with wait_key_or_resume gets
// kResumed at once, one waiting with wait_key goes on waiting for its key
// and the news waits for take_resumed. The program runs in a session of
// its own with the pseudo-terminal as its controlling terminal, so that it
// is in the foreground there.
TEST(PosixTerminalKeys, ContinuedIsToldOnce) {
    Environment env;
    env.set("TERM", "dumb");
    Pty pty;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        setsid();
        ioctl(pty.slave, TIOCSCTTY, 0);
        PosixTerminal t(pty.slave, pty.slave);
        t.setup();
        // Each step says it is about to wait, then what the wait gave.
        auto step = [&](char name, uint16_t word, bool resumed_after) {
            char line[32];
            int n = std::snprintf(line, sizeof line, "%c%04X%d\n", name, word, resumed_after ? 1 : 0);
            ssize_t ignored = write(report[1], line, static_cast<std::size_t>(n));
            (void)ignored;
        };
        auto ready = [&] {
            ssize_t ignored = write(report[1], "-", 1);
            (void)ignored;
        };
        ready();
        const uint16_t a = t.wait_key_or_resume();  // stopped and continued in it
        step('a', a, false);
        ready();
        const uint16_t b = t.wait_key_or_resume();  // the key typed: no second kResumed
        step('b', b, false);
        ready();
        const uint16_t c = t.wait_key();  // stopped and continued in it, then a key typed
        const bool told = t.take_resumed();
        step('c', c, told && !t.take_resumed());
        t.restore();
        _exit(0);
    }
    close(report[1]);
    // A child that went wrong waits for good: nothing here waits long.
    auto get = [&](char& c) {
        pollfd pfd{report[0], POLLIN, 0};
        return poll(&pfd, 1, 5000) == 1 && read(report[0], &c, 1) == 1;
    };
    auto await_ready = [&] {
        char c = 0;
        if (!get(c) || c != '-') ADD_FAILURE() << "the child did not start its next step";
        usleep(100 * 1000);  // well into its wait
    };
    auto stop_and_continue = [&] {
        kill(child, SIGSTOP);
        int status = 0;
        if (waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) ADD_FAILURE() << "not stopped";
        kill(child, SIGCONT);
    };
    auto read_step = [&] {
        std::string line;
        char c = 0;
        while (get(c) && c != '\n') line += c;
        return line;
    };
    await_ready();
    stop_and_continue();
    // Typed well after: a wait that missed the news returns this instead.
    usleep(200 * 1000);
    ASSERT_EQ(write(pty.master, "x", 1), 1);
    EXPECT_EQ(read_step(), "aFF000");  // kResumed
    await_ready();
    EXPECT_EQ(read_step(), "b2D780");
    await_ready();
    stop_and_continue();
    usleep(100 * 1000);
    ASSERT_EQ(write(pty.master, "y", 1), 1);
    EXPECT_EQ(read_step(), "c15791");  // the key, then the news once
    int status = 0;
    for (int i = 0; i < 50 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(20 * 1000);
    if (kill(child, SIGKILL) == 0) waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(report[0]);
}

// Narrower than 80 columns: said once per narrowing, on a line of its own,
// and the row the cursor was on is written again below it.
TEST(PosixTerminalWidth, SaysOnceWhenNarrow) {
    Environment env;
    env.set("TERM", "dumb");
    env.set("LC_ALL", "C");
    Pty pty(60);
    PosixTerminal t(pty.slave, pty.slave);
    t.setup();
    const std::string note60 = "zv: window is 60 wide; needs 80 columns\r\n";
    t.flush();
    EXPECT_EQ(pty.screen_bytes(), note60);  // at start-up, cursor in column 0

    t.put("P1U0>abc\b\b", 10);
    auto resized = [&](unsigned short columns) {
        pty.resize(columns);
        raise(SIGWINCH);
        EXPECT_EQ(t.poll_key(), 0);
        return pty.screen_bytes();
    };
    EXPECT_EQ(resized(60), "P1U0>abc\b\b");  // still narrow: not again
    EXPECT_EQ(resized(50), "");
    EXPECT_EQ(resized(80), "");
    EXPECT_EQ(resized(70), "\r\nzv: window is 70 wide; needs 80 columns\r\nP1U0>abc\b\b");
    t.restore();
}

// Held (the monitor, a help page), the note waits for the hold to end,
// and is then given as it stands: not at all when the window was made
// wide again meanwhile. The note fits the narrowest window it speaks of.
TEST(PosixTerminalWidth, HeldNoteComesWhenLetGo) {
    Environment env;
    env.set("TERM", "dumb");
    env.set("LC_ALL", "C");
    Pty pty(100);
    PosixTerminal t(pty.slave, pty.slave);
    t.setup();
    t.flush();
    EXPECT_EQ(pty.screen_bytes(), "");
    auto resized = [&](unsigned short columns) {
        pty.resize(columns);
        raise(SIGWINCH);
        EXPECT_EQ(t.poll_key(), 0);
        return pty.screen_bytes();
    };

    t.hold_notes(true);
    t.put("1234", 4);
    EXPECT_EQ(resized(10), "1234");
    t.put("\r\n", 2);
    EXPECT_EQ(resized(12), "\r\n");  // still held
    t.hold_notes(false);
    t.flush();
    const std::string note = "zv: window is 12 wide; needs 80 columns\r\n";
    EXPECT_LE(note.size() - 2, 40u);
    EXPECT_EQ(pty.screen_bytes(), note);

    // Narrow, wide and narrow again while held: one note, for the window
    // as it is when let go.
    EXPECT_EQ(resized(100), "");
    t.hold_notes(true);
    EXPECT_EQ(resized(79), "");
    EXPECT_EQ(resized(100), "");
    t.hold_notes(false);
    t.flush();
    EXPECT_EQ(pty.screen_bytes(), "");
    t.hold_notes(true);
    EXPECT_EQ(resized(79), "");
    t.hold_notes(false);
    t.flush();
    EXPECT_EQ(pty.screen_bytes(), "zv: window is 79 wide; needs 80 columns\r\n");
    t.restore();
}

// The window's rows, read at each call; 0 for keys from a script.
TEST(PosixTerminalRows, ReadAtEachCallAndZeroForAScript) {
    Pty pty(100);
    PosixTerminal t(pty.slave, pty.slave);
    EXPECT_EQ(t.rows(), 30);
    pty.resize(100, 12);
    EXPECT_EQ(t.rows(), 12);
    // Keys from the terminal, the screen a pipe (zv | tee log): still the
    // window's rows.
    int sink[2];
    ASSERT_EQ(pipe(sink), 0);
    PosixTerminal piped(pty.slave, sink[1]);
    EXPECT_EQ(piped.rows(), 12);
    // Keys from a pipe: a script, whatever the screen is.
    PosixTerminal scripted(sink[0], pty.slave);
    EXPECT_EQ(scripted.rows(), 0);
    close(sink[0]);
    close(sink[1]);
}

}  // namespace
}  // namespace zv::platform
