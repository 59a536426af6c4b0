#include "units/config_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/function_keys.h"
#include "interp/interpreter.h"
#include "platform/files.h"
#include "units/eprom_types.h"
#include "units/open_unit.h"

namespace zv::units {

namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kEndMarkOffset = 730;
constexpr uint8_t kEndMark[2] = {0x33, 0x44};

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (static_cast<uint32_t>(get16(p + 2)) << 16); }

// A record in use that the program could never have written: its size is
// not an EPROM's, its load file name has no end, or its port or unit is one
// that P or U refuses (it could never be selected).
bool record_is_sound(const UnitRecord& r) {
    if (r.port == 0) return true;
    return is_valid_port(r.port) && r.unit <= 3 && is_device_size(r.device_size) &&
           std::memchr(r.load_file, 0, kLoadFileSize) != nullptr;
}

// Two records in use for one port and unit: the program keeps one record a
// pair, and the second could never be selected.
bool records_are_distinct(const UnitSlots& units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const UnitRecord& a = units[i].record;
        for (std::size_t j = i + 1; j < units.size(); ++j)
            if (a.port != 0 && a.port == units[j].record.port && a.unit == units[j].record.unit) return false;
    }
    return true;
}

// A header the program could never have written: its current port or unit
// is one that P or U refuses, and no command could then run safely on it.
bool header_is_sound(const ConfigHeader& h) { return is_valid_port(h.port) && h.unit <= 3; }

void report_invalid(Config& cfg, console::Console& con) {
    console::console_print(con, "INVALID CONFIGURATION FILE\nUsing Defaults\a\n");
    set_defaults(cfg);
}

// Far more than any file the program writes (a block and forty keys);
// a key section running past it counts as damaged.
constexpr std::size_t kMaxFileSize = 1 << 20;

enum class FileRead { kMissing, kRead, kCannotOpen, kReadError };

// Only a file that is not there leaves the defaults without a word; one
// that is there but cannot be opened or read is reported with the reason.
// A device or FIFO that gives nothing (ZARVO.CFG linked to /dev/null, to
// keep no settings) counts as missing.
FileRead read_whole(const char* path, console::Console& con, std::vector<uint8_t>& bytes, std::string& reason) {
    std::string target;
    if (!platform::follow_links(path, target, reason)) return FileRead::kCannotOpen;
    platform::InputFile file;
    if (!file.open(target.c_str(), reason))
        return platform::path_exists(target.c_str()) ? FileRead::kCannotOpen : FileRead::kMissing;
    // A FIFO nobody writes is a file of no settings; one whose writer is
    // slow can be given up with Ctrl-C.
    file.set_writer_awaited(false);
    file.set_cancel_poll([&con] { return console::check_cancel(con); });
    uint8_t chunk[4096];
    while (bytes.size() < kMaxFileSize) {
        long n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            reason = file.error();
            return FileRead::kReadError;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (bytes.empty() && !platform::is_regular_file(target.c_str())) return FileRead::kMissing;
    return FileRead::kRead;
}

// The key section: records of a key code and a zero-terminated definition,
// ended by a code of 0. False when the section is damaged.
bool read_key_section(const uint8_t* p, const uint8_t* end, console::Console& con) {
    console::FunctionKeyTable& keys = con.function_keys;
    for (;;) {
        if (end - p < 2) return false;
        uint16_t code = get16(p);
        p += 2;
        if (code == 0) return true;
        console::FunctionKey* key = keys.find(code);
        if (!key) return false;
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
        if (!zero || static_cast<std::size_t>(zero - p) > kMaxKeyDefinition) return false;
        if (!keys.load(*key, reinterpret_cast<const char*>(p))) {
            console::console_print(con, "Insufficient Memory\a\n");
            return true;
        }
        p = zero + 1;
    }
}

std::vector<uint8_t> file_contents(const Config& cfg, const console::FunctionKeyTable& keys) {
    std::vector<uint8_t> bytes(kBlockSize);
    encode_block(cfg, bytes.data());
    for (const console::FunctionKey& key : keys.keys) {
        if (key.current.empty()) continue;
        uint8_t code[2];
        put16(code, key.code);
        bytes.insert(bytes.end(), code, code + 2);
        bytes.insert(bytes.end(), key.current.begin(), key.current.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

}  // namespace

void encode_block(const Config& cfg, uint8_t block[kBlockSize]) {
    std::memset(block, 0, kBlockSize);
    put32(block, cfg.header.dump_length);
    put16(block + 4, cfg.header.dump_width);
    put16(block + 6, cfg.header.port);
    block[8] = cfg.header.unit;
    block[9] = cfg.header.reserved;
    for (std::size_t i = 0; i < cfg.units.size(); ++i) {
        const UnitRecord& r = cfg.units[i].record;
        uint8_t* p = block + kHeaderSize + i * kRecordSize;
        put32(p, r.load_start);
        put32(p + 4, r.load_length);
        put32(p + 8, r.device_size);
        put16(p + 12, r.port);
        put16(p + 14, r.load_target);
        put16(p + 16, r.load_width);
        put16(p + 18, r.dump_address);
        put16(p + 20, r.compare_address);
        p[22] = r.feature;
        p[23] = r.unit;
        p[24] = r.reset_level;
        std::memcpy(p + 25, r.load_file, kLoadFileSize);
    }
    std::memcpy(block + kEndMarkOffset, kEndMark, 2);
}

void decode_block(const uint8_t block[kBlockSize], Config& cfg) {
    cfg.header.dump_length = get32(block);
    cfg.header.dump_width = get16(block + 4);
    cfg.header.port = get16(block + 6);
    cfg.header.unit = block[8];
    cfg.header.reserved = block[9];
    for (std::size_t i = 0; i < cfg.units.size(); ++i) {
        UnitRecord& r = cfg.units[i].record;
        const uint8_t* p = block + kHeaderSize + i * kRecordSize;
        r.load_start = get32(p);
        r.load_length = get32(p + 4);
        r.device_size = get32(p + 8);
        r.port = get16(p + 12);
        r.load_target = get16(p + 14);
        r.load_width = get16(p + 16);
        r.dump_address = get16(p + 18);
        r.compare_address = get16(p + 20);
        r.feature = p[22];
        r.unit = p[23];
        r.reset_level = p[24];
        std::memcpy(r.load_file, p + 25, kLoadFileSize);
    }
}

void set_defaults(Config& cfg) {
    cfg.header = ConfigHeader{};
    cfg.units = UnitSlots{};
    cfg.current = nullptr;
    encode_block(cfg, cfg.reference);
}

void load_configuration(Config& cfg, driver::Driver& drv, interp::Interpreter& in, const char* path) {
    console::Console& con = in.console;
    std::vector<uint8_t> bytes;
    std::string reason;
    cfg.unreadable.clear();
    FileRead result = read_whole(path, con, bytes, reason);
    if (result == FileRead::kMissing) return;
    if (result != FileRead::kRead) {
        console::console_print(con,
                               result == FileRead::kCannotOpen
                                   ? "CAN'T OPEN CONFIGURATION FILE (%s)\nUsing Defaults\a\n"
                                   : "ERROR READING CONFIGURATION FILE (%s)\nUsing Defaults\a\n",
                               reason.c_str());
        cfg.unreadable = reason;
        return;
    }
    bool sound = bytes.size() >= kBlockSize && std::memcmp(bytes.data() + kEndMarkOffset, kEndMark, 2) == 0;
    Config read;
    if (sound) {
        std::memcpy(cfg.reference, bytes.data(), kBlockSize);
        decode_block(cfg.reference, read);
        sound = header_is_sound(read.header);
        for (const UnitSlot& slot : read.units) sound = sound && record_is_sound(slot.record);
        sound = sound && records_are_distinct(read.units);
    }
    sound = sound && read_key_section(bytes.data() + kBlockSize, bytes.data() + bytes.size(), con);
    if (!sound) {
        // Keys read before the damage was found stay defined.
        report_invalid(cfg, con);
        return;
    }
    cfg.header = read.header;
    cfg.units = UnitSlots{};
    for (std::size_t i = 0; i < cfg.units.size(); ++i) {
        UnitRecord& r = cfg.units[i].record;
        r = read.units[i].record;
        if (r.port == 0) continue;
        if (!open_unit(drv, in, cfg.units[i])) {
            // The reference keeps the unit, so leaving counts as a change.
            r.port = 0;
            r.unit = 0;
        }
    }
    select_current_unit(cfg);
}

bool configuration_changed(const Config& cfg, const console::FunctionKeyTable& keys) {
    uint8_t block[kBlockSize];
    encode_block(cfg, block);
    return std::memcmp(block, cfg.reference, kBlockSize) != 0 || keys.changed();
}

bool update_configuration(Config& cfg, console::Console& con, interp::CommandResult quit_code, const char* path) {
    if (quit_code == interp::CommandResult::kQuitNoSave) return true;
    if (!configuration_changed(cfg, con.function_keys)) return true;
    // A file that could not be read is kept, so there is nothing to ask.
    if (!cfg.unreadable.empty()) return save_configuration(cfg, con, path);
    if (quit_code != interp::CommandResult::kQuitSave &&
        console::ask_yes_no(con, "OK to Update Configuration? (y/n): ") != 'Y')
        return true;
    return save_configuration(cfg, con, path);
}

bool save_configuration(Config& cfg, console::Console& con, const char* path) {
    std::string error = cfg.unreadable;
    platform::Replace result = platform::Replace::kUnreadable;
    if (error.empty()) {
        std::vector<uint8_t> bytes = file_contents(cfg, con.function_keys);
        result = platform::replace_file(path, bytes.data(), bytes.size(), error);
    }
    if (result == platform::Replace::kUnreadable) {
        console::console_print(con, "CONFIGURATION FILE NOT REPLACED: IT CANNOT BE READ (%s)\a\n", error.c_str());
        return false;
    }
    if (result == platform::Replace::kFailed) {
        console::console_print(con, "UNABLE TO WRITE CONFIGURATION FILE (%s)\a\n", error.c_str());
        return false;
    }
    encode_block(cfg, cfg.reference);
    for (console::FunctionKey& key : con.function_keys.keys) key.stored = key.current;
    return true;
}

}  // namespace zv::units
