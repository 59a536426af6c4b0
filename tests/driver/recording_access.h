// A port access that records every register access and every wait of the
// driver in one stream, and whose memory can be made faulty byte by byte
// (it is the driver's store-fault model as well).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/port_access/port_access.h"

namespace zv::driver::testing {

using port_access::Link;
using port_access::OpenResult;
using port_access::Register;

struct Event {
    char kind;       // 'D' data write, 'C' control write, 'S' status read, 'w' wait
    uint32_t value;  // the byte written, or the wait's iterations
    Link link;
};

class RecordingAccess : public port_access::PortAccess, public port_access::StoreFaults, public WaitObserver {
public:
    OpenResult open(uint16_t port) override {
        opened.push_back(port);
        return open_result;
    }
    void close(uint16_t port) override { closed.push_back(port); }
    void write(Link link, Register reg, uint8_t value) override {
        if (recording) events.push_back({reg == Register::kControl ? 'C' : 'D', value, link});
    }
    uint8_t read_status(Link link) override {
        if (recording) events.push_back({'S', 0, link});
        return status_value;
    }
    bool store_takes(Link link, uint16_t offset, uint8_t) override { return !takes || takes(link, offset); }
    void waited(uint32_t iterations) override {
        if (recording) events.push_back({'w', iterations, {}});
    }

    // The events as "C09 w2 D0F C0B ...": bytes in two hex digits, waits in
    // decimal, status reads as S.
    std::string text(std::size_t from = 0) const {
        std::string out;
        for (std::size_t i = from; i < events.size(); ++i) {
            char item[16];
            const Event& e = events[i];
            if (e.kind == 'S') std::snprintf(item, sizeof item, "S");
            else if (e.kind == 'w') std::snprintf(item, sizeof item, "w%u", static_cast<unsigned>(e.value));
            else std::snprintf(item, sizeof item, "%c%02X", e.kind, static_cast<unsigned>(e.value));
            if (!out.empty()) out += ' ';
            out += item;
        }
        return out;
    }

    // The data bytes latched with a given strobe, in order.
    std::vector<uint8_t> latched(uint8_t strobe) const {
        std::vector<uint8_t> values;
        uint8_t last_data = 0;
        for (const Event& e : events) {
            if (e.kind == 'D') last_data = static_cast<uint8_t>(e.value);
            if (e.kind == 'C' && e.value == strobe) values.push_back(last_data);
        }
        return values;
    }

    std::size_t count(char kind) const {
        std::size_t n = 0;
        for (const Event& e : events) n += e.kind == kind;
        return n;
    }

    void clear() { events.clear(); }

    std::vector<Event> events;
    bool recording = true;
    std::vector<uint16_t> opened;
    std::vector<uint16_t> closed;
    OpenResult open_result = OpenResult::kOk;
    uint8_t status_value = 0x5A;
    // Decides whether a store into the image takes; empty: every one does.
    std::function<bool(Link, uint16_t offset)> takes;
};

// The keyboard's lock states, set by the test.
class FakeLocks : public platform::LockState {
public:
    uint8_t read() override { return bits; }
    void switch_off(uint8_t off) override { bits = static_cast<uint8_t>(bits & ~off); }
    uint8_t bits = 0;
};

// A fresh driver on a recording backend, with the waits recorded as well.
struct DriverFixture {
    DriverFixture() { driver.set_wait_observer(&port); }

    // Attaches and forgets the attach's own signalling.
    UnitHandle* attach(uint16_t size, uint16_t unit = 0, uint16_t port_number = 1) {
        UnitHandle* handle = driver.attach(port_number, unit, size);
        port.clear();
        return handle;
    }

    RecordingAccess port;
    FakeLocks locks;
    Driver driver{port, locks, &port};
};

}  // namespace zv::driver::testing
