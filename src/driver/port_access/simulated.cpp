#include "driver/port_access/simulated.h"

#include <algorithm>
#include <cctype>

#include "platform/clock.h"

namespace zv::driver::port_access {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Takes a hexadecimal number of 1 to 4 digits from the front of text.
bool take_hex(std::string_view& text, uint16_t& value) {
    std::size_t digits = 0;
    uint32_t result = 0;
    while (digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[digits]))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[digits])));
        result = result * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        // A fifth digit refuses the number, so the result is at most FFFF and fits the 16 bits it
        // is cast to.
        if (++digits > 4) return false;
    }
    if (digits == 0) return false;
    value = static_cast<uint16_t>(result);
    text.remove_prefix(digits);
    return true;
}

// Only the text is lowered, so wanted must be given in lower case.
bool take_char(std::string_view& text, char wanted) {
    if (text.empty() || std::tolower(static_cast<unsigned char>(text.front())) != wanted) return false;
    text.remove_prefix(1);
    return true;
}

// The text is cut only after the whole word has matched, so a failed try leaves it intact for the
// next word.
bool take_word(std::string_view& text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    text.remove_prefix(word.size());
    return true;
}

// "Px" as the prompt shows it; the P is optional where only a port is named.
bool take_port(std::string_view& text, uint16_t& port, bool p_required) {
    // Without a P nothing has been consumed, and the digits are read from the same place.
    if (!take_char(text, 'p') && p_required) return false;
    return take_hex(text, port) && port != 0;
}

// "<decimal>us" or "<decimal>ns" as nanoseconds, 1 ns to 1000 us.
bool take_access_time(std::string_view text, uint32_t& ns) {
    constexpr uint32_t kLongest = 1'000'000;
    std::size_t digits = 0;
    uint32_t value = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        value = value * 10 + static_cast<uint32_t>(text[digits] - '0');
        // Seven digits cover every time allowed and cannot overflow.
        if (++digits > 7) return false;
    }
    if (digits == 0) return false;
    text.remove_prefix(digits);
    uint32_t scale = 0;
    if (take_word(text, "us")) scale = 1000;
    else if (take_word(text, "ns")) scale = 1;
    // The scale is tested first because it divides. Dividing the limit keeps the product in range:
    // 1000us passes as 1,000,000 ns, 1001us exceeds 1,000,000 / 1000 and is refused.
    if (scale == 0 || !text.empty() || value == 0 || value > kLongest / scale) return false;
    ns = value * scale;
    return true;
}

}  // namespace

std::vector<std::string> SimulatedAccess::add_faults(std::string_view text) {
    std::vector<std::string> bad;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view entry = trim(text.substr(0, comma));
        // The last entry has no comma; npos + 1 would wrap to 0 and hand the same text back for
        // ever.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Empty entries, as from a doubled comma, are skipped without a report. add_fault consumes
        // its own copy of the view, so a bad entry is returned whole.
        if (!entry.empty() && !add_fault(entry)) bad.emplace_back(entry);
    }
    return bad;
}

bool SimulatedAccess::add_fault(std::string_view entry) {
    if (take_word(entry, "access@")) return take_access_time(entry, access_ns_);
    const bool missing = take_word(entry, "noport@");
    if (missing || take_word(entry, "busy@")) {
        PortFault fault;
        fault.result = missing ? OpenResult::kMissing : OpenResult::kUnavailable;
        if (!take_port(entry, fault.port, false) || !entry.empty()) return false;
        port_faults_.push_back(fault);
        return true;
    }
    const bool stuck = take_word(entry, "stuck@");
    if (!stuck && !take_word(entry, "flaky@")) return false;
    ByteFault fault;
    if (!take_port(entry, fault.link.port, true) || !take_char(entry, 'u') || !take_hex(entry, fault.link.unit) ||
        fault.link.unit > 3 || !take_char(entry, ':') || !take_hex(entry, fault.address))
        return false;
    if (!stuck && (!take_char(entry, ':') || !take_hex(entry, fault.every) || fault.every == 0)) return false;
    if (!entry.empty()) return false;
    bytes_.faults.push_back(fault);
    return true;
}

OpenResult SimulatedAccess::open(uint16_t port) {
    for (const PortFault& fault : port_faults_)
        if (fault.port == port) return fault.result;
    return OpenResult::kOk;
}

void SimulatedAccess::close(uint16_t) {}

// A register access on a real port takes about a microsecond on the bus.
// Sleeps are far coarser than that, so the time is spun out on the clock;
// an access starts when the one before it is over, or later.
void SimulatedAccess::spend_access_time() {
    if (access_ns_ == 0) return;
    access_due_ns_ = std::max(access_due_ns_, platform::monotonic_ns()) + access_ns_;
    while (platform::monotonic_ns() < access_due_ns_) {
    }
}

void SimulatedAccess::write(Link, Register, uint8_t) { spend_access_time(); }

uint8_t SimulatedAccess::read_status(Link) {
    spend_access_time();
    return kSimulatedStatus;
}

// Both addresses are compared as image offsets. With mask 03 a fault at 0C10 folds to 0010 and so
// meets a store at any address that lands there. The first matching fault decides.
bool SimulatedAccess::Bytes::store_takes(Link link, uint16_t offset, uint8_t address_mask) {
    for (ByteFault& fault : faults) {
        if (fault.link.port != link.port || fault.link.unit != link.unit ||
            image_offset(fault.address, address_mask) != offset)
            continue;
        // A stuck byte must leave here, before its zero count is used as a divisor.
        if (fault.every == 0) return false;
        // With every = 3 the first and second stores are lost and the third is kept.
        return ++fault.writes % fault.every == 0;
    }
    return true;
}

}  // namespace zv::driver::port_access
