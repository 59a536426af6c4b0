// ZARVO.CFG: the configuration block (header, eight unit records, end mark)
// followed by the function-key definitions, all little-endian.
#pragma once

#include <cstdint>

#include "interp/command.h"
#include "units/config.h"

namespace zv::console {
struct Console;
class FunctionKeyTable;
}  // namespace zv::console
namespace zv::interp {
struct Interpreter;
}

namespace zv::units {

constexpr const char* kConfigFileName = "ZARVO.CFG";
constexpr std::size_t kRecordSize = 90;
constexpr std::size_t kMaxKeyDefinition = 99;

void encode_block(const Config& cfg, uint8_t block[kBlockSize]);
// Header and unit table from the block; states and current unit untouched.
void decode_block(const uint8_t block[kBlockSize], Config& cfg);

// Every setting to its default; the reference copy equals the block.
void set_defaults(Config& cfg);

// Reads the file at start-up (its keys into the console's table) and opens
// every unit it names.
void load_configuration(Config& cfg, driver::Driver& drv, interp::Interpreter& in, const char* path = kConfigFileName);

// True when the block or a function key differs from what was loaded.
bool configuration_changed(const Config& cfg, const console::FunctionKeyTable& keys);

// Saves changed settings as the quit code says: 3 asks, 4 saves, 5 never.
// False when a save was due and failed (it has been reported).
bool update_configuration(Config& cfg, console::Console& con, interp::CommandResult quit_code,
                          const char* path = kConfigFileName);

// Writes the settings as they are, which then count as unchanged. False
// after reporting that the file could not be written.
bool save_configuration(Config& cfg, console::Console& con, const char* path = kConfigFileName);

}  // namespace zv::units
