// The step that opens a unit for use, as T and start-up take it, and the
// one that frees its slot.
#pragma once

#include <string>

#include "units/config.h"

namespace zv::driver {
class Driver;
}
namespace zv::interp {
struct Interpreter;
}

namespace zv::units {

// Attaches the unit, checks its memory and sends it its settings. On
// failure it has said why and detached what it attached; the caller frees
// the record.
bool open_unit(driver::Driver& drv, interp::Interpreter& in, UnitSlot& slot);

// What start-up tells about ZVD when the delays it gives are not the ones
// it says: text that is not read,latch, or a value above 16 bits. Empty
// when there is nothing to tell.
std::string delay_override_notice();

// Frees a slot: port 0 and unit 0 make its record free, with its state cleared.
void free_unit(UnitSlot& slot);

}  // namespace zv::units
