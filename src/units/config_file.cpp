#include "units/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/function_keys.h"
#include "platform/files.h"
#include "units/eprom_types.h"
#include "units/selection.h"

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
// not an EPROM's, or its load file name has no end.
bool record_is_sound(const UnitRecord& r) {
    if (r.port == 0) return true;
    return is_device_size(r.device_size) && std::memchr(r.load_file, 0, kLoadFileSize) != nullptr;
}

void report_invalid(Config& cfg) {
    console::console_print("INVALID CONFIGURATION FILE\nUsing Defaults\a\n");
    set_defaults(cfg);
}

// The key section: records of a key code and a zero-terminated definition,
// ended by a code of 0. False when the section is damaged.
bool read_key_section(FILE* file) {
    for (;;) {
        uint8_t code_bytes[2];
        if (std::fread(code_bytes, 1, 2, file) != 2) return false;
        uint16_t code = get16(code_bytes);
        if (code == 0) return true;
        console::FunctionKey* key = console::find_function_key(code);
        if (!key) return false;
        char definition[kMaxKeyDefinition + 1];
        std::size_t n = 0;
        for (;;) {
            int c = std::getc(file);
            if (c == EOF) return false;
            if (c == 0) break;
            if (n == kMaxKeyDefinition) return false;
            definition[n++] = static_cast<char>(c);
        }
        definition[n] = 0;
        if (!console::load_function_key(*key, definition)) {
            console::console_print("Insufficient Memory\a\n");
            return true;
        }
    }
}

std::vector<uint8_t> file_contents(const Config& cfg) {
    std::vector<uint8_t> bytes(kBlockSize);
    encode_block(cfg, bytes.data());
    console::FunctionKey* keys = console::function_keys();
    for (int i = 0; i < console::kFunctionKeyCount; ++i) {
        const char* def = keys[i].current;
        if (!def || !*def) continue;
        uint8_t code[2];
        put16(code, keys[i].code);
        bytes.insert(bytes.end(), code, code + 2);
        bytes.insert(bytes.end(), def, def + std::strlen(def) + 1);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Writes the whole file beside the old one and puts it in its place only
// when it is complete, so a failure part way leaves the old settings whole.
bool save_file(const Config& cfg, const char* path) {
    std::vector<uint8_t> bytes = file_contents(cfg);
    std::string temporary = std::string(path) + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    struct stat old {};
    mode_t mode;
    if (stat(path, &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0 && platform::write_all(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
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
        const UnitRecord& r = cfg.units[i];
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
        UnitRecord& r = cfg.units[i];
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
    cfg.units = UnitTable{};
    cfg.states = OpenUnitTable{};
    cfg.current_record = nullptr;
    cfg.current_state = nullptr;
    encode_block(cfg, cfg.reference);
}

void load_configuration(Config& cfg, const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return;
    struct stat info {};
    bool sound = fstat(fileno(file), &info) == 0 && !S_ISDIR(info.st_mode) &&
                 std::fread(cfg.reference, 1, kBlockSize, file) == kBlockSize &&
                 std::memcmp(cfg.reference + kEndMarkOffset, kEndMark, 2) == 0;
    Config read;
    if (sound) {
        decode_block(cfg.reference, read);
        for (const UnitRecord& r : read.units) sound = sound && record_is_sound(r);
    }
    sound = sound && read_key_section(file);
    std::fclose(file);
    if (!sound) {
        report_invalid(cfg);
        return;
    }
    cfg.header = read.header;
    cfg.units = read.units;
    cfg.states = OpenUnitTable{};
    for (std::size_t i = 0; i < cfg.units.size(); ++i) {
        UnitRecord& r = cfg.units[i];
        if (r.port == 0) continue;
        if (!open_unit(r, cfg.states[i])) {
            // The reference keeps the unit, so leaving counts as a change.
            r.port = 0;
            r.unit = 0;
        }
    }
    select_current_unit(cfg);
}

bool configuration_changed(const Config& cfg) {
    uint8_t block[kBlockSize];
    encode_block(cfg, block);
    return std::memcmp(block, cfg.reference, kBlockSize) != 0 || console::function_keys_changed();
}

void update_configuration(Config& cfg, interp::CommandResult quit_code, const char* path) {
    if (quit_code == interp::kQuitNoSave) return;
    if (!configuration_changed(cfg)) return;
    if (quit_code != interp::kQuitSave &&
        console::ask_yes_no("OK to Update Configuration? (y/n): ") != 'Y')
        return;
    if (!save_file(cfg, path)) {
        console::console_print("UNABLE TO WRITE CONFIGURATION FILE\a\n");
        return;
    }
    encode_block(cfg, cfg.reference);
}

}  // namespace zv::units
