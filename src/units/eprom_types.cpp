#include "units/eprom_types.h"

namespace zv::units {

// Each type has five keywords: its number, the number without "27", and its
// size in decimal bytes, hexadecimal bytes and kilobytes. The CMOS part
// numbers printed on today's parts (27C256) name the same types; there was
// no CMOS 2708.
const std::array<EpromType, 42> kEpromTypes = {{
    {"2708", 1024},  {"08", 1024},     {"1024", 1024},    {"400", 1024},     {"1K", 1024},     {"2716", 2048},
    {"16", 2048},    {"2048", 2048},   {"800", 2048},     {"2K", 2048},      {"2732", 4096},   {"32", 4096},
    {"4096", 4096},  {"1000", 4096},   {"4K", 4096},      {"2764", 8192},    {"64", 8192},     {"8192", 8192},
    {"2000", 8192},  {"8K", 8192},     {"27128", 16384},  {"128", 16384},    {"16384", 16384}, {"4000", 16384},
    {"16K", 16384},  {"27256", 32768}, {"256", 32768},    {"32768", 32768},  {"8000", 32768},  {"32K", 32768},
    {"27512", 0},    {"512", 0},       {"65536", 0},      {"10000", 0},      {"64K", 0},       {"27C16", 2048},
    {"27C32", 4096}, {"27C64", 8192},  {"27C128", 16384}, {"27C256", 32768}, {"27C512", 0},    {"-", kRemoveUnit},
}};

uint32_t device_size_of(const EpromType& row) { return row.size == 0 ? 65536u : row.size; }

bool is_device_size(uint32_t size) {
    for (uint32_t s = 1024; s <= 65536; s *= 2)
        if (size == s) return true;
    return false;
}

}  // namespace zv::units
