// The calling convention shared by every command handler.
#pragma once

#include <cstdint>

#include "units/records.h"

namespace zv::interp {

using CommandResult = uint16_t;

constexpr CommandResult kDone = 0;          // go on with the rest of the line
constexpr CommandResult kLineConsumed = 1;  // drop the rest of the line
constexpr CommandResult kFailed = 2;        // drop the line, close command files
constexpr CommandResult kQuitAsk = 3;       // quit, ask before saving
constexpr CommandResult kQuitSave = 4;      // quit, save without asking
constexpr CommandResult kQuitNoSave = 5;    // quit, do not save

using CommandHandler = CommandResult (*)(units::UnitRecord* record, units::OpenUnit* state,
                                         units::ConfigHeader& header, uint16_t command_number,
                                         units::UnitTable& units, units::OpenUnitTable& states,
                                         const char* rest_of_line);

}  // namespace zv::interp
