// The L command in process, against a port backend that does nothing, so
// that what is timed is the load itself: reading, checking and placing the
// records and the verified writes into the memory image, without the
// signalling a unit on a cable needs. Also the cost of only reading the
// records of a file, to show that a small window over a large file costs
// what passing over its records costs.
//   load_bench [benchmark flags] <directory with image.hex, image.srec, big.hex>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "driver/driver.h"
#include "interp/args.h"
#include "interp/command.h"
#include "interp/interpreter.h"
#include "load/intel_hex.h"
#include "load/load_buffer.h"
#include "load/load_command.h"
#include "main/session.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/lock_state.h"
#include "settings/unit_records.h"

namespace {

using namespace zv;

std::string g_dir;

// Every register write dropped, no settling: the driver then moves the
// bytes straight between buffer and image.
class NullPort final : public driver::port_access::PortAccess {
public:
    driver::port_access::OpenResult open(uint16_t) override { return driver::port_access::OpenResult::kOk; }
    void close(uint16_t) override {}
    void write(driver::port_access::Link, driver::port_access::Register, uint8_t) override {}
    uint8_t read_status(driver::port_access::Link) override { return 0; }
    bool needs_settling() const override { return false; }
    bool ignores_register_traffic() const override { return true; }
};

class NullTerminal final : public platform::Terminal {
public:
    void put(const char*, std::size_t count) override { written += count; }
    void flush() override {}
    void set_cursor_shape(int) override {}
    void blank_line(bool) override {}
    uint16_t wait_key() override { return 0x1C0D; }
    uint16_t poll_key() override { return 0; }
    uint16_t peek_key() override { return 0; }
    void discard_keys() override {}
    bool input_ended() const override { return false; }
    bool keys_scripted() const override { return true; }
    void setup() override {}
    void restore() override {}
    std::size_t written = 0;
};

struct Bench {
    NullTerminal term;
    platform::MonotonicClock clock;
    NullPort port;
    platform::NoLockState locks;
    app::Session session{term, clock, port, locks};

    Bench() {
        settings::UnitSlot& unit = session.config.units[0];
        unit.record.port = 1;
        unit.record.device_size = 0x10000;
        unit.open.Handle = session.driver.attach(1, 0, 0);
        session.config.current = &unit;
    }

    // One L command with the text after its letter; 0 when it completed.
    int load(const std::string& arguments) {
        const std::string line = "L" + arguments;
        if (!interp::parse_arguments(session.interp, line.c_str(), line.c_str() + 1, load::kLoadCommand.spec))
            return -1;
        interp::CommandContext ctx = app::make_context(session, line.c_str() + 1);
        return static_cast<int>(load::kLoadCommand.handler(ctx));
    }
};

void load_file(benchmark::State& state, const char* arguments) {
    Bench b;
    const std::string text = g_dir + "/" + arguments;
    for (auto _ : state) {
        if (b.load(text) != 0) {
            state.SkipWithError("the load failed");
            break;
        }
    }
}

// Every record of the file read and checked, nothing placed.
void read_records(benchmark::State& state, const char* name) {
    const std::string path = g_dir + "/" + name;
    static load::LoadBuffer buffer;
    for (auto _ : state) {
        platform::InputFile file;
        std::string error;
        if (!file.open(path.c_str(), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        load::FileSource source(file);
        load::reset(buffer, source);
        load::IntelHexReader reader(buffer);
        reader.restart();
        load::Record record;
        uint32_t records = 0;
        while (reader.next(record, false) && record.kind != load::RecordKind::kEnd) ++records;
        benchmark::DoNotOptimize(records);
    }
}

BENCHMARK_CAPTURE(load_file, hex_64K, "image.hex")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_file, srec_64K, "image.srec")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_file, hex_1M_window_64K, "big.hex,80000,10000")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_file, hex_1M_window_16, "big.hex,80000,10")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read_records, hex_1M, "big.hex")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read_records, hex_64K, "image.hex")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_bench [benchmark flags] <directory>\n");
        return 2;
    }
    g_dir = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
