// V through its descriptor: it repeats L's defaults as L does and never
// stores its own, and on units on a cable it says that what it compared is
// zv's image of them.
#include "load/verify_command.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/port_access/simulated.h"
#include "load/load_command.h"
#include "load/load_session.h"

namespace zv::load {
namespace {

using test_support::TempDir;
using testing::Bytes;
using testing::crlf;
using testing::kDone;
using testing::kFailed;
using testing::LoadSession;

Bytes counting(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

int verify(LoadSession& s, const std::string& arguments) {
    s.term.screen.clear();
    return s.run(kVerifyCommand, arguments, s.unit);
}

struct Defaults {
    std::string file;
    uint32_t start, length, target, width;
    bool operator==(const Defaults&) const = default;
};

Defaults defaults_of(const settings::UnitRecord& r) {
    return {r.load_file, r.load_start, r.load_length, r.load_target, r.load_width};
}

// Neither a V that completes, nor one that finds differences, nor one that
// fails on its arguments keeps what it was given, on a unit that never
// loaded or over L's defaults.
TEST(Verify, NeverStoresLoadDefaults) {
    TempDir dir{"zvl"};
    const std::string blank = dir.make("blank.bin", Bytes(0x40, 0xFF));
    const std::string other = dir.make("other.bin", counting(0x40));
    LoadSession s(0x2000);
    const struct {
        std::string arguments;
        int result;
    } rows[] = {{blank + ",1,10,100,2", kDone}, {other + ",1,10,100,2", kFailed}, {other + ",0,0,2000", kFailed}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        EXPECT_EQ(verify(s, row.arguments), row.result) << s.term.screen;
        EXPECT_EQ(s.unit->record.load_file[0], 0);
        EXPECT_EQ(defaults_of(s.unit->record), (Defaults{"", 0, 0, 0, 0}));
    }
    ASSERT_EQ(s.load(other + ",3,10,1000,0"), kDone) << s.term.screen;
    const Defaults loaded = defaults_of(s.unit->record);
    ASSERT_EQ(loaded, (Defaults{other, 3, 0x10, 0x1000, 0}));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        verify(s, row.arguments);
        EXPECT_EQ(defaults_of(s.unit->record), loaded);
    }
}

// Bare V reads the unit's defaults as bare L does: the same Using: line
// (a width of 0 shown as stored), the same window, and the same errors
// without a marker.
TEST(Verify, BareVRepeatsLsDefaults) {
    TempDir dir{"zvl"};
    const std::string path = dir.make("d.bin", counting(0x40));
    LoadSession s(0x2000);
    EXPECT_EQ(verify(s, ""), kFailed);
    EXPECT_EQ(s.term.screen, crlf("LOAD FILE NAME IS REQUIRED FOR THIS UNIT\a\n"));

    for (uint32_t width : {0u, 2u}) {
        SCOPED_TRACE(width);
        ASSERT_EQ(s.load(path + ",3,10,1000," + std::to_string(width)), kDone) << s.term.screen;
        ASSERT_EQ(s.load(""), kDone);
        const std::string l_screen = s.term.screen;
        EXPECT_EQ(verify(s, ""), kDone);
        const std::string using_line = crlf("Using: " + path + ",3,10,1000," + std::to_string(width) + "\n");
        EXPECT_EQ(l_screen.substr(0, using_line.size()), using_line);
        const std::string every = width == 2 ? "every 2nd byte at " : "";
        EXPECT_EQ(s.term.screen, using_line + crlf("Binary-File Verify of 10 bytes from " + every +
                                                   "offset 3 to offset 1000\n"
                                                   "Verify Completed: no differences (10 Bytes Compared)\n"));
    }

    s.unit->record.load_target = 0x2000;
    EXPECT_EQ(s.load(""), kFailed);
    const std::string l_screen = s.term.screen;
    EXPECT_EQ(verify(s, ""), kFailed);
    EXPECT_EQ(s.term.screen, l_screen);
    EXPECT_EQ(s.term.screen, crlf("Using: " + path + ",3,10,2000,2\nINVALID TARGET ADDRESS ARGUMENT\a\n"));
}

// The simulated units, but said to be on a cable.
class RealUnits final : public driver::port_access::PortAccess {
public:
    driver::port_access::OpenResult open(uint16_t port) override { return sim_.open(port); }
    void close(uint16_t port) override { sim_.close(port); }
    void write(driver::port_access::Link link, driver::port_access::Register reg, uint8_t value) override {
        sim_.write(link, reg, value);
    }
    uint8_t read_status(driver::port_access::Link link) override { return sim_.read_status(link); }
    bool needs_settling() const override { return false; }
    bool ignores_register_traffic() const override { return sim_.ignores_register_traffic(); }
    bool real_units() const override { return true; }

private:
    driver::port_access::SimulatedAccess sim_;
};

// A real unit's memory is never read back: the completion line says that
// the compare was with zv's image. A failed verify needs no such note.
TEST(Verify, RealUnitsSayWhatWasCompared) {
    TempDir dir{"zvl"};
    const std::string path = dir.make("r.bin", counting(0x100));
    const std::string other = dir.make("o.bin", Bytes(0x100, 0x55));
    RealUnits access;
    zv::test_support::TestSession s(access);
    s.term.scripted = true;
    settings::UnitSlot* unit = &s.config.units[0];
    unit->record.port = 1;
    unit->record.device_size = 0x2000;
    unit->open.Handle = s.driver.attach(1, 0, 0x2000);
    ASSERT_EQ(s.run(kLoadCommand, path, unit), kDone) << s.term.screen;
    s.term.screen.clear();
    EXPECT_EQ(s.run(kVerifyCommand, path, unit), kDone);
    EXPECT_EQ(s.term.screen, crlf("Binary-File Verify of 100 bytes from offset 0 to offset 0\n"
                                  "Verify Completed: no differences (100 Bytes Compared)"
                                  " (image kept by zv; real units are not read back)\n"));
    s.term.screen.clear();
    EXPECT_EQ(s.run(kVerifyCommand, other + ",0,1", unit), kFailed);
    EXPECT_EQ(s.term.screen, crlf("Binary-File Verify of 1 bytes from offset 0 to offset 0\n"
                                  "0000: unit 01, file 55\nVerify FAILED: 1 byte(s) differ\a\n"));
}

}  // namespace
}  // namespace zv::load
