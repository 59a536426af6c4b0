// P, U and T: selecting the current port and unit, declaring a unit's EPROM
// type, and the step that opens a unit for use.
#pragma once

#include "interp/command.h"
#include "units/config.h"

namespace zv::units {

// Attaches the unit, checks its memory and sends it its settings. On
// failure it has said why and detached what it attached; the caller frees
// the record.
bool open_unit(UnitRecord& record, OpenUnit& state);

// Frees a record: port 0 and unit 0 make it free, with its state cleared.
void free_unit(Config& cfg, UnitRecord& record);

interp::CommandResult cmd_port(UnitRecord*, OpenUnit*, ConfigHeader&, uint16_t, UnitTable&,
                               OpenUnitTable&, const char*);
interp::CommandResult cmd_unit(UnitRecord*, OpenUnit*, ConfigHeader&, uint16_t, UnitTable&,
                               OpenUnitTable&, const char*);
interp::CommandResult cmd_type(UnitRecord*, OpenUnit*, ConfigHeader&, uint16_t, UnitTable&,
                               OpenUnitTable&, const char*);

}  // namespace zv::units
