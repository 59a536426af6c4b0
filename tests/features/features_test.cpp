// The reset line's timing as the unit sees it, and the monitor's pace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/port_access/simulated.h"
#include "driver/port_access/trace.h"
#include "features/feature_commands.h"
#include "records/features.h"
#include "support/test_session.h"

namespace zv::features {
namespace {

// A unit on a traced port, the clock's waits marked in the same trace.
struct TracedSession {
    // Freed after the trace has closed its stream into it.
    struct Buffer {
        char* text = nullptr;
        std::size_t size = 0;
        ~Buffer() { std::free(text); }
    } buffer;
    char*& text = buffer.text;
    std::size_t& size = buffer.size;
    std::FILE* file = open_memstream(&text, &size);
    driver::port_access::TraceAccess trace{std::make_unique<driver::port_access::SimulatedAccess>(), file, "memory stream"};
    testing::TestSession s{trace};
    records::UnitRecord* unit = &s.units[0];
    std::size_t mark = 0;

    TracedSession() {
        unit->port = 1;
        unit->device_size = 0x2000;
        s.states[0].Handle = s.driver.attach(1, 0, 0x2000);
        s.clock.on_idle = [this] { std::fputs("tick\n", file); };
        std::fflush(file);
        mark = size;
    }

    // What was sent since the last look: H and L for a whole reset level
    // sent high or low, t for a tick waited.
    std::string sent() {
        std::fflush(file);
        std::string out;
        const std::string lines(text + mark, size - mark);
        mark = size;
        for (std::size_t at = 0; at < lines.size();) {
            std::size_t end = lines.find('\n', at);
            const std::string line = lines.substr(at, end - at);
            at = end + 1;
            if (line == "tick") out += 't';
            if (line == "P1 U0 DATA CF") out += 'H';
            if (line == "P1 U0 DATA 8F") out += 'L';
        }
        return out;
    }
};

// The target is held in reset for 100 ms, and gets as long again before
// anything else reaches the unit; 100 ms are three ticks here.
TEST(Reset, LevelsAndWaitsInOrder) {
    TracedSession t;
    ASSERT_NE(t.s.states[0].Handle, nullptr);
    const struct {
        const char* arguments;
        const char* sent;
        uint8_t level_after;
    } steps[] = {
        {"", "LHtttLttt", 0}, {"H", "Httt", 1}, {"", "HLtttHttt", 1}, {"l", "Lttt", 0}, {"X", "", 0},
    };
    for (const auto& step : steps) {
        t.s.run(cmd_reset, step.arguments, "k", t.unit);
        EXPECT_EQ(t.sent(), step.sent) << "R" << step.arguments;
        EXPECT_EQ(t.unit->reset_level, step.level_after) << "R" << step.arguments;
    }
}

// Only C reaches the unit, at once, and only with an address it accepts.
TEST(Compare, SendsTheAddressAtOnce) {
    TracedSession t;
    auto raw = [&t] {
        std::fflush(t.file);
        std::string lines(t.text + t.mark, t.size - t.mark);
        t.mark = t.size;
        return lines;
    };
    EXPECT_EQ(t.s.run(cmd_compare, "2000", "V", t.unit), 2);
    EXPECT_EQ(t.s.run(cmd_activate, "T", "k", t.unit), 0);
    EXPECT_EQ(t.s.run(cmd_features_off, "", "", nullptr), 0);
    EXPECT_EQ(raw(), "");
    EXPECT_EQ(t.s.run(cmd_compare, "1A23", "V", t.unit), 0);
    const std::string sent = raw();
    t.s.driver.load_compare_address(t.s.states[0].Handle, 0x1A23);
    EXPECT_EQ(sent, raw());
    EXPECT_NE(sent.find("P1 U0 DATA 23\n"), std::string::npos) << sent;
    EXPECT_EQ(t.unit->compare_address, 0x1A23);
    EXPECT_EQ(t.unit->feature, records::kCompare);
}

// Each round of the monitor is paced, however fast the unit answers: one
// pace a round that goes on.
TEST(Monitor, PacesEveryRound) {
    testing::TestSession s;
    s.term.scripted = true;
    s.units[0].port = 1;
    s.units[0].device_size = 0x2000;
    s.units[0].feature = records::kSnap;
    s.states[0].Handle = s.driver.attach(1, 0, 0x2000);
    s.term.type("abc \x1b");
    EXPECT_EQ(s.run(cmd_monitor, "", "k"), 0);
    EXPECT_EQ(s.clock.paces, 4);
    EXPECT_TRUE(s.term.keys.empty());
}

}  // namespace
}  // namespace zv::features
