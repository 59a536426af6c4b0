#include "driver/delay.h"

namespace zv::driver {

uint32_t busy_wait(uint16_t count) {
    const uint32_t iterations = count == 0 ? 0x10000u : count;
    // The volatile counter forces every iteration to be executed: the wait
    // is what gives the unit time to latch a strobe or settle its status.
    volatile uint32_t spun = 0;
    while (spun < iterations) spun = spun + 1;
    return spun;
}

}  // namespace zv::driver
