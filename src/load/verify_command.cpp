// V takes L's arguments and reads the file as L would; where L writes, V
// notes the byte, and at the end compares what L would have left in the
// unit with what the unit holds, through the driver's compare.
#include "load/verify_command.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/console.h"
#include "driver/driver.h"
#include "interp/error_report.h"
#include "interp/info_print.h"
#include "interp/interpreter.h"
#include "load/load_request.h"
#include "load/load_sink.h"

namespace zv::load {

namespace {

using interp::CommandResult;

constexpr uint32_t kShownDifferences = 16;
// A compare's count is 16 bits.
constexpr uint32_t kLongestCompare = 0xFFFF;

// The bytes a load would leave in the unit: a later record over an earlier
// one wins, as in the unit.
class CompareSink final : public LoadSink {
public:
    CompareSink(const driver::UnitMemory& memory, bool real_units)
        : memory_(memory), real_units_(real_units), bytes_(memory.size()), placed_(memory.size()) {}
    uint32_t size() const override { return memory_.size(); }
    const char* verb() const override { return "Verify"; }
    driver::WriteResult write(uint16_t address, const uint8_t* bytes, uint16_t count,
                              const driver::WritePoll*) override {
        place(address, bytes, count);
        return {};
    }
    void begin(const driver::WritePoll*) override {}
    driver::WriteResult add(uint16_t address, const uint8_t* bytes, uint16_t count) override {
        place(address, bytes, count);
        return {};
    }
    driver::WriteResult flush() override { return {}; }

    bool completed(interp::Interpreter& in, driver::CorrectedCount, BytesLoaded) override {
        uint32_t compared = 0;
        uint32_t differ = 0;
        for (uint32_t at = 0; at < bytes_.size();) {
            if (!placed_[at]) {
                ++at;
                continue;
            }
            const uint32_t from = at;
            while (at < bytes_.size() && placed_[at] && at - from < kLongestCompare) ++at;
            compare_run(in, from, at - from, differ);
            compared += at - from;
        }
        if (differ != 0) {
            interp::command_error(in, nullptr, "Verify FAILED: %lX byte(s) differ\a\n",
                                  static_cast<unsigned long>(differ));
            return false;
        }
        interp::info_print(in, "Verify Completed: no differences (%lX Bytes Compared)%s\n",
                           static_cast<unsigned long>(compared),
                           real_units_ ? " (image kept by zv; real units are not read back)" : "");
        return true;
    }
    // The cancel has been shown; nothing was compared.
    void incomplete(interp::Interpreter&, BytesLoaded, driver::CorrectedCount) override {}

private:
    void place(uint16_t address, const uint8_t* bytes, uint16_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            const std::size_t at = (address + i) % bytes_.size();
            bytes_[at] = bytes[i];
            placed_[at] = true;
        }
    }
    // Compares `length` placed bytes from `from` with the unit; each that
    // differs counts in `differ`, and the first kShownDifferences of the
    // verify are shown.
    void compare_run(interp::Interpreter& in, uint32_t from, uint32_t length, uint32_t& differ) {
        const uint8_t* next = bytes_.data() + from;
        const uint8_t* const end = next + length;
        while (next < end) {
            const uint8_t* d = memory_.compare(static_cast<uint16_t>(next - bytes_.data()), next,
                                               static_cast<uint16_t>(end - next));
            if (!d) return;
            const uint16_t address = static_cast<uint16_t>(d - bytes_.data());
            if (differ < kShownDifferences) {
                uint8_t held = 0;
                memory_.read(address, &held, 1);
                console::console_print(in.console, "%04X: unit %02X, file %02X\n", address, held, *d);
            }
            ++differ;
            next = d + 1;
        }
    }
    driver::UnitMemory memory_;
    bool real_units_;
    std::vector<uint8_t> bytes_;
    std::vector<bool> placed_;
};

CommandResult cmd_verify(interp::CommandContext& ctx) {
    LoadRequest load;
    if (!request_of_command(ctx, load)) return CommandResult::kFailed;
    CompareSink compare(ctx.memory(), ctx.driver.real_units());
    FileFormat format = FileFormat::kUnknown;
    return read_load(ctx, load, compare, format) == LoadOutcome::kCompleted ? CommandResult::kDone
                                                                            : CommandResult::kFailed;
}

}  // namespace

const interp::CommandDescriptor kVerifyCommand{'V', true, cmd_verify, kLoadSpec,
                                               "V<file>,...     verify memory against a file as L would load it"};

}  // namespace zv::load
