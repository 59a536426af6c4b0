// ZARVO.CFG from arbitrary bytes. A file is refused, with the invalid-file
// message and the defaults, exactly when the file rules below say so, and
// the keys read before the damage are the ones defined. Whatever loaded is
// then saved and loaded again in a fresh run: the second load gives the
// same settings, units opened and function keys, counts as unchanged, and
// saving it gives the same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/function_keys.h"
#include "record_model.h"
#include "support/test_session.h"
#include "units/config.h"
#include "units/config_file.h"

namespace {

using zv::fuzz::require;
using Bytes = std::vector<uint8_t>;

// ---- The file rules -------------------------------------------------------

unsigned le(const Bytes& b, std::size_t at, int n) {
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

bool function_key_code(unsigned code) {
    const unsigned scan = code >> 8;
    return (code & 0xFF) == 0 && ((scan >= 0x3B && scan <= 0x44) || (scan >= 0x54 && scan <= 0x71));
}

// EPROM sizes, 2708 to 27512.
bool eprom_size(unsigned size) {
    for (unsigned s = 1024; s <= 65536; s *= 2)
        if (size == s) return true;
    return false;
}

struct Rules {
    bool valid = false;
    std::map<unsigned, std::string> keys;  // defined by the file, valid or not
};

Rules rules(const Bytes& f) {
    Rules r;
    if (f.size() < 732 || f[730] != 0x33 || f[731] != 0x44) return r;
    // Besides the layout, the program refuses what it could never have
    // written: a current port P refuses, a current unit above 3, a record in
    // use with such a port or unit, a size no EPROM has or a load file name
    // without its end, or two records in use for one port and unit.
    auto usable = [](unsigned port, unsigned unit) { return ((port >= 1 && port <= 4) || port >= 0x100) && unit <= 3; };
    if (!usable(le(f, 6, 2), f[8])) return r;
    std::vector<unsigned> pairs;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t rec = 10 + 90 * i;
        const unsigned port = le(f, rec + 12, 2);
        if (port == 0) continue;
        if (!usable(port, f[rec + 23])) return r;
        if (!eprom_size(le(f, rec + 8, 4))) return r;
        if (std::memchr(f.data() + rec + 25, 0, 65) == nullptr) return r;
        for (unsigned pair : pairs)
            if (pair == (port << 8 | f[rec + 23])) return r;
        pairs.push_back(port << 8 | f[rec + 23]);
    }
    std::size_t at = 732;
    for (;;) {
        if (f.size() - at < 2) return r;
        const unsigned code = le(f, at, 2);
        at += 2;
        if (code == 0) break;
        if (!function_key_code(code)) return r;
        std::size_t end = at;
        while (end < f.size() && f[end] != 0) ++end;
        if (end == f.size() || end - at > 99) return r;
        r.keys[code] = std::string(f.begin() + static_cast<std::ptrdiff_t>(at),
                                   f.begin() + static_cast<std::ptrdiff_t>(end));
        at = end + 1;
    }
    r.valid = true;
    return r;
}

// ---- Runs -----------------------------------------------------------------

// A fresh run that has loaded one file.
struct Run {
    zv::test_support::TestSession s;
    zv::units::Config cfg;

    explicit Run(const std::string& path) {
        s.term.scripted = true;
        zv::units::set_defaults(cfg);
        zv::units::load_configuration(cfg, s.driver, s.interp, path.c_str());
    }
    Bytes block() const {
        Bytes b(zv::units::kBlockSize);
        zv::units::encode_block(cfg, b.data());
        return b;
    }
    bool changed() const { return zv::units::configuration_changed(cfg, s.console.function_keys); }
};

bool same_settings(const Run& a, const Run& b) {
    if (a.block() != b.block()) return false;
    for (std::size_t i = 0; i < a.cfg.units.size(); ++i) {
        const zv::settings::OpenUnit& x = a.cfg.units[i].open;
        const zv::settings::OpenUnit& y = b.cfg.units[i].open;
        // The handle and the image reference shown as PortAdrs only name
        // the image; the rest came from the unit.
        if ((x.Handle == nullptr) != (y.Handle == nullptr) || x.RDelay != y.RDelay || x.LDelay != y.LDelay ||
            x.Level != y.Level)
            return false;
    }
    auto current = [](const Run& r) { return r.cfg.current ? r.cfg.current - r.cfg.units.data() : -1; };
    if (current(a) != current(b)) return false;
    for (std::size_t i = 0; i < zv::console::kFunctionKeyCount; ++i) {
        const zv::console::FunctionKey& x = a.s.console.function_keys.keys[i];
        const zv::console::FunctionKey& y = b.s.console.function_keys.keys[i];
        if (x.current != y.current || x.stored != y.stored) return false;
    }
    return true;
}

Bytes read_file(const std::string& path) {
    Bytes b;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    require(f != nullptr, "a saved file can be read");
    for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return b;
}

void write_file(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    require(f != nullptr && std::fwrite(data, 1, size, f) == size && std::fclose(f) == 0, "the input file is written");
}

// The directory of this process's files, made once and removed at exit.
std::string g_dir;
const char* const kFiles[] = {"/ZARVO.CFG", "/first.cfg", "/second.cfg"};

void remove_dir() {
    for (const char* name : kFiles) std::remove((g_dir + name).c_str());
    rmdir(g_dir.c_str());
}

const std::string& dir() {
    if (g_dir.empty()) {
        // In memory where there is such a place: saving syncs the file.
        std::string templ = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        templ += "/zv_config_fuzz.XXXXXX";
        require(mkdtemp(templ.data()) != nullptr, "the temporary directory is made");
        g_dir = templ;
        std::atexit(remove_dir);
    }
    return g_dir;
}

constexpr char kInvalid[] = "INVALID CONFIGURATION FILE\r\nUsing Defaults\a\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = dir() + kFiles[0];
    const std::string first = dir() + kFiles[1];
    const std::string second = dir() + kFiles[2];
    write_file(input, data, size);
    const Bytes file(data, data + size);
    const Rules want = rules(file);

    auto a = std::make_unique<Run>(input);
    const bool refused = a->s.term.screen.find(kInvalid) != std::string::npos;
    require(refused == !want.valid, "a file is refused exactly when the rules refuse it");
    if (refused) {
        zv::units::Config defaults;
        zv::units::set_defaults(defaults);
        Bytes block(zv::units::kBlockSize);
        zv::units::encode_block(defaults, block.data());
        require(a->block() == block && !a->cfg.current, "a refused file leaves the defaults");
        for (const zv::settings::UnitSlot& u : a->cfg.units)
            require(u.open.Handle == nullptr, "a refused file opens nothing");
    }
    for (const zv::console::FunctionKey& key : a->s.console.function_keys.keys) {
        const auto found = want.keys.find(key.code);
        const std::string def = found == want.keys.end() ? "" : found->second;
        require(key.current == def && key.stored == def, "the keys the file defines are defined, no others");
    }

    require(zv::units::save_configuration(a->cfg, a->s.console, first.c_str()), "the settings are saved");
    require(!a->changed(), "saved settings count as unchanged");

    auto b = std::make_unique<Run>(first);
    require(b->s.term.screen.find(kInvalid) == std::string::npos, "a saved file is never refused");
    if (!same_settings(*a, *b))
        std::fprintf(stderr, "first load:\n%s\nsecond load:\n%s\n", a->s.term.screen.c_str(), b->s.term.screen.c_str());
    require(same_settings(*a, *b), "loading a saved file gives the settings saved");
    require(!b->changed(), "a saved file loads as unchanged");

    require(zv::units::save_configuration(b->cfg, b->s.console, second.c_str()), "the settings are saved again");
    require(read_file(first) == read_file(second), "saving what was loaded from a save gives the same bytes");
    return 0;
}
