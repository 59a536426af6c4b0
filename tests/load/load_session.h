// A session with one declared unit for running L, files in a fresh
// directory, and the unit's memory read back through the driver.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "load/load_command.h"
#include "support/crlf.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace zv::load::testing {

using test_support::crlf;

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return bytes_of(ss.str());
}

inline std::string fixture(const std::string& name) { return std::string(ZV_LOAD_FIXTURES) + "/" + name; }

constexpr int kDone = 0;
constexpr int kFailed = 2;

struct LoadSession : zv::test_support::TestSession {
    settings::UnitSlot* unit = &config.units[0];

    // A unit of `size` bytes on P1U0, blank (all FF); `faults` as ZVSIM
    // takes them.
    explicit LoadSession(uint32_t size = 0x10000, const char* faults = "") {
        term.scripted = true;
        sim.add_faults(faults);
        unit->record.port = 1;
        unit->record.unit = 0;
        unit->record.device_size = size;
        config.units[0].open.Handle = driver.attach(1, 0, static_cast<uint16_t>(size));
    }

    // Runs L with the text after the letter; the screen holds what it wrote.
    int load(const std::string& arguments) {
        term.screen.clear();
        return run(kLoadCommand, arguments, unit);
    }

    Bytes memory(uint32_t address = 0, uint32_t count = 0) {
        if (count == 0) count = unit->record.device_size - address;
        Bytes out(count);
        for (uint32_t done = 0; done < count; done += 0x8000) {
            const uint32_t piece = count - done < 0x8000 ? count - done : 0x8000;
            driver.block_read(config.units[0].open.Handle, out.data() + done, static_cast<uint16_t>(address + done),
                              static_cast<uint16_t>(piece));
        }
        return out;
    }
};

// Types Ctrl-C at the driver's n-th wait (counted from 1): the key arrives
// while the load writes. The driver then signals in full, waits and all.
struct CtrlCWhileWriting : driver::WaitObserver {
    explicit CtrlCWhileWriting(zv::test_support::FakeTerminal& t, uint32_t at_wait = 1) : term(t), at(at_wait) {}
    void waited(uint32_t) override {
        if (++waits == at) term.type("\x03");
    }
    zv::test_support::FakeTerminal& term;
    uint32_t at;
    uint32_t waits = 0;
};

// What L should leave in a blank unit of `size` bytes: the byte at file
// address start + i x width (file bytes lying at `base` on) at target + i.
inline Bytes expected_unit(const Bytes& file, uint64_t base, uint32_t size, uint64_t start, uint64_t length,
                           uint32_t target, uint32_t width) {
    Bytes unit(size, 0xFF);
    for (uint64_t i = 0; length == 0 || i < length; ++i) {
        const uint64_t a = start + i * width;
        if (a >= base + file.size() || target + i >= size) break;
        if (a >= base) unit[target + i] = file[a - base];
    }
    return unit;
}

}  // namespace zv::load::testing
