// Real parallel ports through Linux's ppdev driver (/dev/parportN).
//
// Port 1 to 4 are /dev/parport0 to /dev/parport3 (the device nodes' prefix
// can be another, for tests); a base address (0x100 to
// 0xFFFF) is the parport whose base-addr the kernel lists under
// /proc/sys/dev/parport. A device is opened and claimed when the first unit
// on it attaches and released when the last one goes; two port numbers that
// lead to the same device share one claim.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/port_access/port_access.h"

namespace zv::driver::port_access {

// The system calls the backend makes, so that tests can stand in for the
// kernel. Failures come back as -errno.
class PpdevSystem {
public:
    virtual ~PpdevSystem() = default;
    virtual int open(const std::string& path) = 0;                         // a descriptor, or -errno
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;  // 0 or -errno
    virtual void close(int fd) = 0;
    // The entries of a directory (none when it cannot be read) and the text
    // of a small file.
    virtual std::vector<std::string> list(const std::string& directory) = 0;
    virtual bool read(const std::string& path, std::string& text) = 0;
};

// The running kernel.
PpdevSystem& linux_ppdev_system();

class ParportAccess final : public PortAccess {
public:
    explicit ParportAccess(PpdevSystem& system, std::string node_prefix = "/dev/parport");
    ~ParportAccess() override;  // releases and closes what is still open
    ParportAccess(const ParportAccess&) = delete;
    ParportAccess& operator=(const ParportAccess&) = delete;

    OpenResult open(uint16_t port) override;
    void close(uint16_t port) override;
    std::string open_failure() const override { return failure_; }
    void write(Link link, Register reg, uint8_t value) override;
    uint8_t read_status(Link link) override;
    bool real_units() const override { return true; }

    // The parport number a port selects, or -1 when there is none.
    int device_number(uint16_t port);

private:
    // As many as the driver has handles: no more ports can be open at once.
    static constexpr std::size_t kSlots = 16;

    struct Device {
        int number = -1;
        int fd = -1;
        int users = 0;
    };
    struct Alias {
        uint16_t port = 0;  // 0 marks a free slot
        std::size_t device = 0;
        int users = 0;
    };

    OpenResult open_device(int number, int& fd);
    void release_device(Device& device);
    int fd_for(uint16_t port);

    PpdevSystem& system_;
    std::string node_prefix_;
    std::string failure_;  // why the last open failed, for open_failure()
    std::array<Device, kSlots> devices_{};
    std::array<Alias, kSlots> aliases_{};
};

}  // namespace zv::driver::port_access
