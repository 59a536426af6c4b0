#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "console/function_keys.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "support/test_session.h"
#include "transcript/config_fixture.h"
#include "units/config_file.h"
#include "units/eprom_types.h"

namespace zv::units {
namespace {

using transcript::cfg_block;
using transcript::cfg_file;

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        set_defaults(cfg);
        path = dir + "/ZARVO.CFG";
    }
    void TearDown() override { detach_all(); }
    void detach_all() {
        for (settings::UnitSlot& slot : cfg.units) {
            session.driver.detach(slot.open.Handle);
            slot.open.Handle = nullptr;
        }
    }
    void write(const std::string& bytes, const std::string& name = "ZARVO.CFG") {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name = "ZARVO.CFG") { return temp.read(name); }
    void load(const std::string& at = "") {
        load_configuration(cfg, session.driver, session.interp, (at.empty() ? path : at).c_str());
    }
    bool save(interp::CommandResult code = interp::CommandResult::kQuitSave, const std::string& at = "") {
        return update_configuration(cfg, session.console, code, (at.empty() ? path : at).c_str());
    }
    bool changed() { return configuration_changed(cfg, keys); }

    test_support::TestSession session;
    test_support::FakeTerminal& term = session.term;
    console::FunctionKeyTable& keys = session.console.function_keys;
    Config cfg;
    test_support::TempDir temp{"zv-config"};
    const std::string dir = temp.path();
    std::string path;
};

// Every field at a distinct value, the reserved byte set and old bytes after
// the load file's end: the block survives decoding and encoding unchanged.
TEST_F(ConfigFile, BlockRoundTripsByteForByte) {
    std::string block = cfg_block(0x378, 3,
                                  {{.port = 0x378,
                                    .unit = 3,
                                    .size = 16384,
                                    .load_start = 0x11223344,
                                    .load_length = 0x55667788,
                                    .load_target = 0x99AA,
                                    .load_width = 0xBBCC,
                                    .dump_address = 0xDDEE,
                                    .compare = 0xF00F,
                                    .feature = 'S',
                                    .reset = 9,
                                    .file = std::string("A.HEX\0junk", 10)},
                                   {.port = 0, .unit = 2, .size = 12345}},
                                  0xCAFEBABE, 0x20);
    block[9] = 0x5A;
    uint8_t bytes[kBlockSize];
    std::memcpy(bytes, block.data(), kBlockSize);
    Config c;
    decode_block(bytes, c);
    EXPECT_EQ(c.header.dump_length, 0xCAFEBABEu);
    EXPECT_EQ(c.header.port, 0x378);
    EXPECT_EQ(c.units[0].record.compare_address, 0xF00F);
    EXPECT_STREQ(c.units[0].record.load_file, "A.HEX");
    uint8_t again[kBlockSize];
    encode_block(c, again);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(again), kBlockSize), block);
}

TEST_F(ConfigFile, DefaultsMatchTheLayout) {
    uint8_t bytes[kBlockSize];
    encode_block(cfg, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), kBlockSize), cfg_block(1, 0, {}));
    EXPECT_FALSE(changed());
}

TEST_F(ConfigFile, SaveWritesKeysInTableOrderAndLoadsBack) {
    cfg.header.port = 2;
    ASSERT_TRUE(keys.load(keys.keys[30], "c1"));   // C1
    ASSERT_TRUE(keys.load(keys.keys[3], "f4\r"));  // F4
    save();
    EXPECT_EQ(read(), cfg_file(2, 0, {}, {{0x3E00, "f4\r"}, {0x5E00, "c1"}}));
    EXPECT_FALSE(changed());

    keys = console::FunctionKeyTable{};
    set_defaults(cfg);
    load();
    EXPECT_EQ(term.screen, "");
    EXPECT_EQ(cfg.header.port, 2);
    EXPECT_EQ(keys.keys[3].current, "f4\r");
    EXPECT_EQ(keys.keys[30].stored, "c1");
}

// Every key at its longest definition makes the longest file there is,
// longer than one piece of the reader: it loads back whole.
TEST_F(ConfigFile, LongestFileLoadsBack) {
    for (std::size_t i = 0; i < keys.keys.size(); ++i)
        ASSERT_TRUE(keys.define(keys.keys[i], std::string(kMaxKeyDefinition, static_cast<char>('A' + i % 26)).c_str()));
    save();
    ASSERT_EQ(read().size(), kBlockSize + keys.keys.size() * (2 + kMaxKeyDefinition + 1) + 2);
    keys = console::FunctionKeyTable{};
    set_defaults(cfg);
    load();
    EXPECT_EQ(term.screen, "");
    for (std::size_t i = 0; i < keys.keys.size(); ++i)
        EXPECT_EQ(keys.keys[i].current, std::string(kMaxKeyDefinition, static_cast<char>('A' + i % 26))) << i;
}

TEST_F(ConfigFile, UnwritablePlaceIsReported) {
    cfg.header.port = 2;
    save(interp::CommandResult::kQuitSave, dir + "/missing/ZARVO.CFG");
    EXPECT_EQ(term.screen, "UNABLE TO WRITE CONFIGURATION FILE (No such file or directory)\a\r\n");
    EXPECT_TRUE(changed());
}

// Every operation of the save at Q, failing with an error a disk can give,
// with an old file there and without: the reason is shown, the old file
// stays whole (or there stays none), no temporary is left, the settings
// still count as changed, and the next save writes them.
TEST_F(ConfigFile, EveryFailingOperationOfTheSave) {
    using platform::FileOp;
    const std::string unable = "UNABLE TO WRITE CONFIGURATION FILE (";
    struct Row {
        platform::FileFault fault;
        std::string with_old;  // the screen when a file was there
        std::string without;   // and when there was none
    };
    const Row rows[] = {
        // The first open looks whether the old file can be read: one that
        // cannot is kept rather than replaced.
        {{FileOp::kOpen, EACCES},
         "CONFIGURATION FILE NOT REPLACED: IT CANNOT BE READ (Permission denied)\a\r\n",
         unable + "Permission denied)\a\r\n"},
        {{FileOp::kOpen, ENOSPC, 1}, unable + "No space left on device)\a\r\n", ""},
        {{FileOp::kWrite, ENOSPC},
         unable + "No space left on device)\a\r\n",
         unable + "No space left on device)\a\r\n"},
        {{FileOp::kWrite, EIO}, unable + "Input/output error)\a\r\n", unable + "Input/output error)\a\r\n"},
        {{FileOp::kFsync, EIO}, unable + "Input/output error)\a\r\n", unable + "Input/output error)\a\r\n"},
        {{FileOp::kFsync, ENOSPC},
         unable + "No space left on device)\a\r\n",
         unable + "No space left on device)\a\r\n"},
        {{FileOp::kClose, EIO}, unable + "Input/output error)\a\r\n", unable + "Input/output error)\a\r\n"},
        {{FileOp::kClose, ENOSPC},
         unable + "No space left on device)\a\r\n",
         unable + "No space left on device)\a\r\n"},
        {{FileOp::kRename, EACCES}, unable + "Permission denied)\a\r\n", unable + "Permission denied)\a\r\n"},
        {{FileOp::kRename, EIO}, unable + "Input/output error)\a\r\n", unable + "Input/output error)\a\r\n"},
    };
    const std::string old_file = cfg_file(3, 2, {});
    for (const Row& row : rows) {
        for (bool old : {true, false}) {
            const std::string& screen = old ? row.with_old : row.without;
            if (screen.empty()) continue;  // no second open without an old file
            SCOPED_TRACE((old ? "old file, " : "no file, ") + screen);
            std::filesystem::remove(path);
            if (old) write(old_file);
            set_defaults(cfg);
            cfg.header.port = 2;
            term.screen.clear();
            platform::inject_file_fault(row.fault);
            // A save that fails fails the run.
            EXPECT_FALSE(save());
            platform::clear_file_faults();
            EXPECT_EQ(term.screen, screen);
            EXPECT_TRUE(changed());
            EXPECT_EQ(read(), old ? old_file : "");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), old ? 1 : 0);

            term.screen.clear();
            EXPECT_TRUE(save());
            EXPECT_EQ(term.screen, "");
            EXPECT_FALSE(changed());
            EXPECT_EQ(read(), cfg_file(2, 0, {}));
        }
    }
}

// Only a save that was due and failed is a failure: settings left as they
// were, QN, and a question answered no are not.
TEST_F(ConfigFile, NoSaveIsNoFailure) {
    term.ended_when_empty = false;
    platform::inject_file_fault({platform::FileOp::kWrite, ENOSPC});
    EXPECT_TRUE(save());
    cfg.header.port = 2;
    EXPECT_TRUE(save(interp::CommandResult::kQuitNoSave));
    term.type("n\r");
    EXPECT_TRUE(save(interp::CommandResult::kQuitAsk));
    term.type("y\r");
    EXPECT_FALSE(save(interp::CommandResult::kQuitAsk));
    platform::clear_file_faults();
    EXPECT_EQ(read(), "");
}

TEST_F(ConfigFile, MissingFileKeepsDefaultsSilently) {
    load();
    EXPECT_EQ(term.screen, "");
    EXPECT_EQ(cfg.header.port, 1);
}

// Damaged files of every kind either load or are reported, and never leave
// a unit record the program could not have made.
TEST_F(ConfigFile, DamagedFilesNeverBreakTheProgram) {
    const std::string base =
        cfg_file(2, 1,
                 {{.port = 1, .unit = 0, .size = 8192, .file = "A.HEX"},
                  {.port = 2, .unit = 1, .size = 65536, .load_start = 5, .compare = 0x10, .feature = 'C'},
                  {.port = 0x378, .unit = 3, .size = 1024}},
                 {{0x3B00, "\rc%0 m\r"}, {0x6700, std::string(99, 'x')}});
    std::mt19937 random(20261222);
    int invalid = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = base;
        switch (random() % 5) {
            case 0:  // cut short
                bytes.resize(random() % bytes.size());
                break;
            case 1:  // bits flipped anywhere
                for (int i = 1 + random() % 8; i > 0; --i) bytes[random() % bytes.size()] ^= 1 << (random() % 8);
                break;
            case 2:  // bits flipped in the unit records
                for (int i = 1 + random() % 4; i > 0; --i) bytes[10 + random() % 270] ^= 1 << (random() % 8);
                break;
            case 3:  // an oversized key section of random records
                bytes.resize(732);
                for (int i = random() % 4000; i > 0; --i) bytes += static_cast<char>(random() % 4 ? 'k' : random());
                break;
            default:  // random garbage
                bytes.assign(random() % 2000, '\0');
                for (char& c : bytes) c = static_cast<char>(random());
                break;
        }
        write(bytes);
        term.screen.clear();
        keys = console::FunctionKeyTable{};
        set_defaults(cfg);
        load();

        bool reported = term.screen.find("INVALID CONFIGURATION FILE\r\nUsing Defaults\a\r\n") != std::string::npos;
        invalid += reported;
        for (std::size_t i = 0; i < cfg.units.size(); ++i) {
            const UnitRecord& r = cfg.units[i].record;
            if (r.port == 0) continue;
            EXPECT_TRUE(is_device_size(r.device_size)) << round;
            EXPECT_NE(std::memchr(r.load_file, 0, kLoadFileSize), nullptr) << round;
            EXPECT_NE(cfg.units[i].open.Handle, nullptr) << round;
        }
        EXPECT_TRUE(is_valid_port(cfg.header.port)) << round;
        EXPECT_LE(cfg.header.unit, 3) << round;
        if (cfg.current) {
            EXPECT_EQ(cfg.current->record.port, cfg.header.port);
            EXPECT_EQ(cfg.current->record.unit, cfg.header.unit);
        }
        changed();
        detach_all();
    }
    // The damage is real: most files are refused, and some still load.
    EXPECT_GT(invalid, 500);
    EXPECT_LT(invalid, 1500);
}

// Only the current port and unit that P and U accept make a sound header:
// no command may ever run on a pair that cannot own a record. The pairs at
// either end of what they accept load as saved.
TEST_F(ConfigFile, HeaderAtTheBoundsOfPAndU) {
    struct Row {
        uint16_t port;
        uint8_t unit;
        bool sound;
    };
    const Row rows[] = {
        {0, 0, false}, {5, 0, false},    {0xFF, 0, false},  {1, 4, false},      {1, 3, true},
        {4, 0, true},  {0x100, 2, true}, {0xFFFF, 3, true}, {0xFFFF, 4, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.port * 16 + row.unit);
        write(cfg_file(row.port, row.unit, {}));
        term.screen.clear();
        set_defaults(cfg);
        load();
        EXPECT_EQ(term.screen, row.sound ? "" : "INVALID CONFIGURATION FILE\r\nUsing Defaults\a\r\n");
        EXPECT_EQ(cfg.header.port, row.sound ? row.port : 1);
        EXPECT_EQ(cfg.header.unit, row.sound ? row.unit : 0);
    }
}

TEST_F(ConfigFile, SaveKeepsTheOldFilesPermissionBits) {
    write("old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    cfg.header.port = 2;
    save();
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(read(), cfg_file(2, 0, {}));
}

// A settings file kept elsewhere and linked in: the save goes to the file
// the link names, and the link stays a link.
TEST_F(ConfigFile, SaveGoesThroughASymbolicLink) {
    ASSERT_EQ(mkdir((dir + "/shared").c_str(), 0755), 0);
    write("old", "shared/real.cfg");
    ASSERT_EQ(symlink("shared/real.cfg", path.c_str()), 0);
    cfg.header.port = 3;
    save();
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read("shared/real.cfg"), cfg_file(3, 0, {}));
    EXPECT_EQ(read(), cfg_file(3, 0, {}));
}

// A save killed half way leaves its temporary file; the next save removes
// it, and a successful save leaves nothing behind.
TEST_F(ConfigFile, SaveRemovesTemporariesLeftBehind) {
    pid_t killed = fork();
    if (killed == 0) _exit(0);
    waitpid(killed, nullptr, 0);
    std::string leftover = platform::replace_temporary_prefix(path) + std::to_string(killed) + "-AbC123";
    std::ofstream(leftover) << "half";
    cfg.header.port = 2;
    save();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"ZARVO.CFG"});
}

// In-use records only P and U could have made: ports 1-4 and 100-FFFF,
// units 0-3, one record a pair. Free records may keep old bytes.
TEST_F(ConfigFile, InUseRecordsAtTheBoundsOfPAndU) {
    using Records = std::vector<transcript::CfgRecord>;
    struct Row {
        Records records;
        bool sound;
    };
    const Row rows[] = {
        {{{.port = 4, .unit = 3, .size = 8192}}, true},
        {{{.port = 5, .unit = 0, .size = 8192}}, false},
        {{{.port = 0xFF, .unit = 0, .size = 8192}}, false},
        {{{.port = 0x100, .unit = 0, .size = 8192}}, true},
        {{{.port = 0xFFFF, .unit = 0, .size = 8192}}, true},
        {{{.port = 1, .unit = 4, .size = 8192}}, false},
        {{{.port = 2, .unit = 1, .size = 8192}, {.port = 2, .unit = 1, .size = 1024}}, false},
        {{{.port = 2, .unit = 1, .size = 8192}, {.port = 0}, {.port = 2, .unit = 2, .size = 1024}}, true},
        {{{.port = 0, .unit = 9, .size = 3}, {.port = 0, .unit = 9, .size = 3}}, true},
        // A load file of 64 characters fills the field up to its zero byte.
        {{{.port = 1, .unit = 0, .size = 8192, .file = std::string(64, 'f')}}, true},
        {{{.port = 1, .unit = 0, .size = 8192, .file = std::string(65, 'f')}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.records[0].port * 16 + row.records[0].unit);
        write(cfg_file(1, 0, row.records));
        term.screen.clear();
        set_defaults(cfg);
        load();
        EXPECT_EQ(term.screen.find("INVALID CONFIGURATION FILE") != std::string::npos, !row.sound);
        for (std::size_t i = 0; i < row.records.size(); ++i) {
            bool in_use = row.sound && row.records[i].port != 0;
            EXPECT_EQ(cfg.units[i].record.port, in_use ? row.records[i].port : 0);
            EXPECT_EQ(cfg.units[i].open.Handle != nullptr, in_use);
        }
        detach_all();
    }
}

// A ZARVO.CFG that is there but cannot be read is reported with the reason
// and kept: the save refuses to replace it, without asking first.
TEST_F(ConfigFile, UnreadableFileIsReportedAndKept) {
    const std::string valid = cfg_file(3, 0, {});
    struct Row {
        const char* name;
        std::function<void()> make;
        platform::FileFault fault;
        const char* reported;
        const char* reason;
    };
    const Row rows[] = {
        {"directory", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, {}, "CAN'T OPEN", "Is a directory"},
        {"loop",
         [&] { ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); },
         {},
         "CAN'T OPEN",
         "Too many levels of symbolic links"},
        {"no permission", [&] { write(valid); }, {platform::FileOp::kOpen, EACCES}, "CAN'T OPEN", "Permission denied"},
        {"read error", [&] { write(valid); }, {platform::FileOp::kRead, EIO}, "ERROR READING", "Input/output error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(path);
        row.make();
        term.screen.clear();
        set_defaults(cfg);
        if (row.fault.error) platform::inject_file_fault(row.fault);
        load();
        platform::clear_file_faults();
        EXPECT_EQ(term.screen,
                  std::string(row.reported) + " CONFIGURATION FILE (" + row.reason + ")\r\nUsing Defaults\a\r\n");
        EXPECT_EQ(cfg.header.port, 1);
        term.screen.clear();
        cfg.header.port = 2;
        EXPECT_FALSE(save(interp::CommandResult::kQuitAsk));
        EXPECT_EQ(term.screen,
                  std::string("CONFIGURATION FILE NOT REPLACED: IT CANNOT BE READ (") + row.reason + ")\a\r\n");
        std::error_code loop;
        if (std::filesystem::is_regular_file(path, loop)) {
            EXPECT_EQ(read(), valid);
        }
    }
    // Nothing beside it was touched either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// ZARVO.CFG linked to a null device keeps no settings: it starts with the
// defaults silently, and a save goes into the device, which stays one. A
// FIFO with no writer reads empty too, and one with no reader is refused.
TEST_F(ConfigFile, NodesAsTheSettingsFile) {
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("fifo", path.c_str()), 0);
    load();
    EXPECT_EQ(term.screen, "");
    cfg.header.port = 2;
    save();
    EXPECT_EQ(term.screen, "UNABLE TO WRITE CONFIGURATION FILE (No such device or address)\a\r\n");
    EXPECT_TRUE(changed());
    if (geteuid() != 0) GTEST_SKIP() << "a null device node needs root to be made; only the FIFO was tried";
    ASSERT_EQ(mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(symlink("null", path.c_str()), 0);
    term.screen.clear();
    set_defaults(cfg);
    load();
    EXPECT_EQ(term.screen, "");
    cfg.header.port = 2;
    save();
    EXPECT_EQ(term.screen, "");
    EXPECT_FALSE(changed());
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace
}  // namespace zv::units
