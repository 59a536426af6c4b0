#include "driver/port_access/parport.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace zv::driver::port_access {

namespace {

constexpr const char* kProcDirectory = "/proc/sys/dev/parport";

// Bit 20h of the control register turns the data lines around to input;
// parport_pc acts on it even through PPWCONTROL, and the units only ever
// listen, so it must never reach the port.
constexpr uint8_t kDirectionBit = 0x20;

class LinuxPpdevSystem final : public PpdevSystem {
public:
    int open(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return fd < 0 ? -errno : fd;
    }
    int ioctl(int fd, unsigned long request, void* argument) override {
        return ::ioctl(fd, request, argument) < 0 ? -errno : 0;
    }
    void close(int fd) override { ::close(fd); }
    std::vector<std::string> list(const std::string& directory) override {
        std::vector<std::string> names;
        DIR* dir = ::opendir(directory.c_str());
        if (!dir) return names;
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        ::closedir(dir);
        return names;
    }
    bool read(const std::string& path, std::string& text) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        char buffer[128];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (got < 0) return false;
        text.assign(buffer, static_cast<std::size_t>(got));
        return true;
    }
};

// Port numbers from here up are base addresses; below, 1 to 4 name ports.
constexpr uint16_t kLowestBaseAddress = 0x100;

// The errors of a device node that has no port behind it, or whose driver
// is not loaded.
bool means_missing(int error) { return error == ENOENT || error == ENXIO || error == ENODEV; }

// What an operator usually has to do, by the error a device gave.
constexpr const char* kLoadModules = "load ppdev and parport_pc (sudo modprobe parport_pc ppdev)";
constexpr const char* kJoinGroup = "join its group, usually lp (sudo usermod -aG lp $USER, then log in again)";
constexpr const char* kFreeThePort = "lp or another driver holds it (sudo rmmod lp)";

// The line on a device that failed to open, or to be claimed once open.
std::string open_failure_text(const std::string& node, int error, bool claiming) {
    const std::string reason = std::strerror(error);
    if (error == ENOTTY) return node + ": not a ppdev device (" + reason + ")";
    if (claiming && error != ENODEV) return node + ": cannot claim the port (" + reason + "): " + kFreeThePort;
    if (means_missing(error)) return node + ": " + reason + ": " + kLoadModules;
    if (error == EACCES || error == EPERM) return node + ": " + reason + ": " + kJoinGroup;
    return node + ": " + reason;
}

// The N of a "parportN" directory name, or -1.
int parport_number(const std::string& name) {
    constexpr std::string_view prefix = "parport";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    int number = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || number > 1000) return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

}  // namespace

PpdevSystem& linux_ppdev_system() {
    static LinuxPpdevSystem system;
    return system;
}

ParportAccess::ParportAccess(PpdevSystem& system, std::string node_prefix)
    : system_(system), node_prefix_(std::move(node_prefix)) {}

ParportAccess::~ParportAccess() {
    for (Device& device : devices_)
        if (device.users > 0) release_device(device);
}

int ParportAccess::device_number(uint16_t port) {
    if (port >= 1 && port <= 4) return port - 1;
    if (port < kLowestBaseAddress) return -1;
    // base-addr holds the base and the ECP base in decimal, e.g. "888\t1912".
    for (const std::string& name : system_.list(kProcDirectory)) {
        const int number = parport_number(name);
        std::string text;
        if (number < 0 || !system_.read(std::string(kProcDirectory) + "/" + name + "/base-addr", text)) continue;
        char* end = nullptr;
        const unsigned long base = std::strtoul(text.c_str(), &end, 10);
        if (end != text.c_str() && base == port) return number;
    }
    return -1;
}

OpenResult ParportAccess::open_device(int number, int& fd) {
    const std::string node = node_prefix_ + std::to_string(number);
    fd = system_.open(node);
    if (fd < 0) failure_ = open_failure_text(node, -fd, false);
    if (fd < 0 && means_missing(-fd)) return OpenResult::kMissing;
    if (fd < 0) return OpenResult::kUnavailable;
    // A device node can outlive its port, and PPCLAIM answers ENXIO both
    // for a missing port and for one another driver holds; PPGETMODES needs
    // no claim and tells the first case apart.
    unsigned int modes = 0;
    int result = system_.ioctl(fd, PPGETMODES, &modes);
    if (result == -ENODEV) {
        failure_ = open_failure_text(node, ENODEV, true);
        system_.close(fd);
        return OpenResult::kMissing;
    }
    // Exclusive access keeps lp and others from slipping their own
    // transfers between the strobes of a sequence; the kernel only takes
    // the request before the first claim.
    result = system_.ioctl(fd, PPEXCL, nullptr);
    if (result == 0) result = system_.ioctl(fd, PPCLAIM, nullptr);
    if (result != 0) {
        failure_ = open_failure_text(node, -result, true);
        system_.close(fd);
        return OpenResult::kUnavailable;
    }
    return OpenResult::kOk;
}

void ParportAccess::release_device(Device& device) {
    system_.ioctl(device.fd, PPRELEASE, nullptr);
    system_.close(device.fd);
    device = Device{};
}

OpenResult ParportAccess::open(uint16_t port) {
    failure_.clear();
    if (port == 0) return OpenResult::kMissing;
    for (Alias& alias : aliases_) {
        if (alias.port == port) {
            ++alias.users;
            ++devices_[alias.device].users;
            return OpenResult::kOk;
        }
    }
    const int number = device_number(port);
    if (number < 0) {
        // A base address the kernel does not list: parport_pc has not found
        // a port there, or is not loaded.
        if (port >= kLowestBaseAddress) {
            char text[128];
            std::snprintf(text, sizeof text, "no port has base address %X in %s: %s", port, kProcDirectory,
                          kLoadModules);
            failure_ = text;
        }
        return OpenResult::kMissing;
    }

    std::size_t free_alias = kSlots;
    for (std::size_t i = 0; i < kSlots && free_alias == kSlots; ++i)
        if (aliases_[i].port == 0) free_alias = i;
    std::size_t device = kSlots;
    for (std::size_t i = 0; i < kSlots && device == kSlots; ++i)
        if (devices_[i].users > 0 && devices_[i].number == number) device = i;
    if (device == kSlots) {
        for (std::size_t i = 0; i < kSlots && device == kSlots; ++i)
            if (devices_[i].users == 0) device = i;
    }
    if (free_alias == kSlots || device == kSlots) return OpenResult::kUnavailable;

    Device& slot = devices_[device];
    if (slot.users == 0) {
        int fd = -1;
        const OpenResult result = open_device(number, fd);
        if (result != OpenResult::kOk) return result;
        slot.number = number;
        slot.fd = fd;
    }
    ++slot.users;
    aliases_[free_alias] = Alias{port, device, 1};
    return OpenResult::kOk;
}

void ParportAccess::close(uint16_t port) {
    for (Alias& alias : aliases_) {
        if (alias.port != port || port == 0) continue;
        Device& device = devices_[alias.device];
        if (--alias.users == 0) alias = Alias{};
        if (--device.users == 0) release_device(device);
        return;
    }
}

int ParportAccess::fd_for(uint16_t port) {
    for (const Alias& alias : aliases_)
        if (alias.port == port && port != 0) return devices_[alias.device].fd;
    return -1;
}

void ParportAccess::write(Link link, Register reg, uint8_t value) {
    const int fd = fd_for(link.port);
    if (fd < 0 || reg == Register::kStatus) return;
    // PPWCONTROL hands the byte to the port as it is: the sequences already
    // carry the raw register values, hardware-inverted bits included.
    uint8_t byte = reg == Register::kControl ? static_cast<uint8_t>(value & ~kDirectionBit) : value;
    system_.ioctl(fd, reg == Register::kControl ? PPWCONTROL : PPWDATA, &byte);
}

uint8_t ParportAccess::read_status(Link link) {
    uint8_t value = 0xFF;
    const int fd = fd_for(link.port);
    if (fd >= 0) system_.ioctl(fd, PPRSTATUS, &value);
    return value;
}

}  // namespace zv::driver::port_access
