// The reset line's timing as the unit sees it, and the monitor's pace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/port_access/simulated.h"
#include "driver/port_access/trace.h"
#include "features/activate_command.h"
#include "features/compare_command.h"
#include "features/features_off_command.h"
#include "features/monitor_command.h"
#include "features/reset_command.h"
#include "platform/files.h"
#include "platform/lock_state.h"
#include "settings/features.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace zv::features {
namespace {

// A unit on a traced port, the clock's waits marked in the same trace.
struct TracedSession {
    // Removed after the trace has closed its file.
    test_support::TempDir temp{"zv_reset_trace"};
    const std::string path = temp.path() + "/trace";
    platform::LineFile* file = opened(path);
    driver::port_access::TraceAccess trace{std::make_unique<driver::port_access::SimulatedAccess>(),
                                           std::unique_ptr<platform::LineFile>(file), path};
    test_support::TestSession s{trace};
    settings::UnitSlot* unit = &s.config.units[0];
    std::size_t mark = 0;

    TracedSession() {
        unit->record.port = 1;
        unit->record.device_size = 0x2000;
        s.config.units[0].open.Handle = s.driver.attach(1, 0, 0x2000);
        s.clock.on_idle = [this] { file->add("tick\n", 5); };
        file->flush();
        mark = contents().size();
    }

    static platform::LineFile* opened(const std::string& name) {
        auto* file = new platform::LineFile;
        std::string why;
        EXPECT_TRUE(file->open(name.c_str(), why)) << why;
        return file;
    }

    std::string contents() const { return test_support::file_bytes(path); }

    // What was sent since the last look: H and L for a whole reset level
    // sent high or low, t for a tick waited.
    std::string sent() {
        file->flush();
        std::string out;
        const std::string all = contents();
        const std::string lines = all.substr(mark);
        mark = all.size();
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

// The target is held in reset for 3 ticks of the clock, and gets as long
// again before anything else reaches the unit.
TEST(Reset, LevelsAndWaitsInOrder) {
    TracedSession t;
    ASSERT_NE(t.s.config.units[0].open.Handle, nullptr);
    const struct {
        const char* arguments;
        const char* sent;
        uint8_t level_after;
    } steps[] = {
        {"", "LHtttLttt", 0}, {"H", "Httt", 1}, {"", "HLtttHttt", 1}, {"l", "Lttt", 0}, {"X", "", 0},
    };
    for (const auto& step : steps) {
        t.s.run(kResetCommand, step.arguments, t.unit);
        EXPECT_EQ(t.sent(), step.sent) << "R" << step.arguments;
        EXPECT_EQ(t.unit->record.reset_level, step.level_after) << "R" << step.arguments;
    }
}

// Only C reaches the unit, at once, and only with an address it accepts.
TEST(Compare, SendsTheAddressAtOnce) {
    TracedSession t;
    auto raw = [&t] {
        t.file->flush();
        const std::string all = t.contents();
        const std::string lines = all.substr(t.mark);
        t.mark = all.size();
        return lines;
    };
    EXPECT_EQ(t.s.run(kCompareCommand, "2000", t.unit), 2);
    EXPECT_EQ(t.s.run(kActivateCommand, "T", t.unit), 0);
    EXPECT_EQ(t.s.run(kFeaturesOffCommand, "", nullptr), 0);
    EXPECT_EQ(raw(), "");
    EXPECT_EQ(t.s.run(kCompareCommand, "1A23", t.unit), 0);
    const std::string sent = raw();
    t.s.driver.load_compare_address(t.s.config.units[0].open.Handle, 0x1A23);
    EXPECT_EQ(sent, raw());
    EXPECT_NE(sent.find("P1 U0 DATA 23\n"), std::string::npos) << sent;
    EXPECT_EQ(t.unit->record.compare_address, 0x1A23);
    EXPECT_EQ(t.unit->record.feature, settings::kCompare);
}

// Each round of the monitor is paced, however fast the unit answers: one
// pace a round that goes on.
TEST(Monitor, PacesEveryRound) {
    test_support::TestSession s;
    s.term.scripted = true;
    s.config.units[0].record.port = 1;
    s.config.units[0].record.device_size = 0x2000;
    s.config.units[0].record.feature = settings::kSnap;
    s.config.units[0].open.Handle = s.driver.attach(1, 0, 0x2000);
    s.term.type("abc \x1b");
    EXPECT_EQ(s.run(kMonitorCommand, ""), 0);
    EXPECT_EQ(s.clock.paces, 4);
    EXPECT_TRUE(s.term.keys.empty());
}

// Lock states pressed at chosen rounds of the monitor: the bits of a round
// come on when the round first looks, and stay on until a poll takes them.
struct RoundLocks final : platform::LockState {
    explicit RoundLocks(test_support::FakeClock& c) : clock(c) {}
    uint8_t read() override {
        look();
        return on;
    }
    void switch_off(uint8_t bits) override {
        look();
        on = static_cast<uint8_t>(on & ~bits);
    }
    void look() {
        if (clock.paces == round) return;
        round = clock.paces;
        if (static_cast<std::size_t>(round) < presses.size()) on |= presses[static_cast<std::size_t>(round)];
    }
    test_support::FakeClock& clock;
    std::vector<uint8_t> presses;  // by round
    uint8_t on = 0;
    int round = -1;
};

// The once rule with several units of a kind: a unit that has reported its
// hit is polled no more, so the next press of its lock is the next unit's;
// without once, the first unit takes every press. The hits come from Caps
// Lock (compare) and Num Lock (trigger), as many rounds apart as listed.
TEST(Monitor, OnceWithSeveralUnitsOfAKind) {
    constexpr uint8_t kCaps = platform::kCapsLock;
    constexpr uint8_t kNum = platform::kNumLock;
    const std::string head2 = "P1:U0     P1:U1    \r\nCOMPARE   COMPARE  \r\n0100 -    0200 -   ";
    const std::string head4 =
        "P1:U0     P1:U1     P1:U2     P1:U3    \r\nCOMPARE   COMPARE   TRIGGER   TRIGGER  \r\n"
        "0100 -    0200 -    ----      ----     ";
    struct Row {
        const char* name;
        std::string features;  // a unit each, in unit order
        const char* keyword;
        std::vector<uint8_t> presses;
        std::string screen;
        std::size_t keys_left;  // of "xxxxxx" and Escape
    };
    const Row rows[] = {
        {"two compare units, once",
         "CC",
         "1Q",
         {kCaps, kCaps},
         head2 + "\r0100 *    0200 -   \r0100 *    0200 *   \r\n",
         6},
        // A press while no unit is left to take it stays unused.
        {"two compare units, once, a gap",
         "CC",
         "1Q",
         {kCaps, 0, kCaps, kCaps},
         head2 + "\r0100 *    0200 -   \r0100 *    0200 *   \r\n",
         5},
        {"two compare units, every hit",
         "CC",
         "Q",
         {kCaps, kCaps},
         head2 + "\r0100 *    0200 -   \r\n0100 -    0200 -   \r0100 *    0200 -   \r\n0100 -    0200 -   \r\n",
         0},
        {"two of each, once",
         "CCTT",
         "1Q",
         {kCaps | kNum, kCaps | kNum},
         head4 + "\r0100 *    0200 -    0004      ----     \r0100 *    0200 *    0004      0006     \r\n",
         6},
        {"two of each, once, one kind at a time",
         "CCTT",
         "1Q",
         {kCaps, kNum, kNum, kCaps},
         head4 + "\r0100 *    0200 -    ----      ----     \r0100 *    0200 -    0005      ----     "
                 "\r0100 *    0200 -    0005      0007     \r0100 *    0200 *    0005      0007     \r\n",
         4},
    };
    // Two snap units keep once from ending the monitor, and each turns its
    // own spinner.
    static const char* const kSpin[] = {"*---", "-*--", "--*-", "---*"};
    Row snaps{"two snap units and a compare unit, once",
              "SSC",
              "1Q",
              {kCaps},
              "P1:U0     P1:U1     P1:U2    \r\nSNAP      SNAP      COMPARE  \r\n---- ---- ---- ---- 0300 -   ",
              0};
    for (unsigned round = 0; round < 6; ++round) {
        char fields[32];  // the simulated units' addresses run on a poll at a time
        std::snprintf(fields, sizeof fields, "%04X %s %04X %s ", round + 2, kSpin[round % 4], round + 3,
                      kSpin[round % 4]);
        snaps.screen += "\r" + std::string(fields) + "0300 *   ";
    }
    snaps.screen += "\r\n";
    std::vector<Row> table(std::begin(rows), std::end(rows));
    table.push_back(snaps);
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        test_support::TestSession s;
        s.term.scripted = true;
        RoundLocks locks(s.clock);
        locks.presses = row.presses;
        s.locks.to = &locks;
        for (std::size_t i = 0; i < row.features.size(); ++i) {
            settings::UnitRecord& unit = s.config.units[i].record;
            unit.port = 1;
            unit.unit = static_cast<uint8_t>(i);
            unit.device_size = 0x2000;
            unit.feature = static_cast<uint8_t>(row.features[i]);
            unit.compare_address = static_cast<uint16_t>(0x100 * (i + 1));
            s.config.units[i].open.Handle = s.driver.attach(1, static_cast<uint8_t>(i), 0x2000);
            ASSERT_NE(s.config.units[i].open.Handle, nullptr);
        }
        s.term.type("xxxxxx\x1b");
        ASSERT_NE(s.parse(row.keyword, kMonitorCommand.spec), nullptr);
        interp::CommandContext ctx = s.context();
        EXPECT_EQ(kMonitorCommand.handler(ctx), interp::CommandResult::kDone);
        EXPECT_EQ(s.term.screen, row.screen);
        EXPECT_EQ(s.term.keys.size(), row.keys_left);
    }
}

}  // namespace
}  // namespace zv::features
