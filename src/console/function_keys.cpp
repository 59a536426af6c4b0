// Placeholder until the function keys land.
#include "console/function_keys.h"

namespace zv::console {

namespace {
FunctionKey table[kFunctionKeyCount] = {};
}

FunctionKey* function_keys() { return table; }
FunctionKey* find_function_key(uint16_t) { return nullptr; }
const char* effective_definition(const FunctionKey&) { return ""; }
bool load_function_key(FunctionKey&, const char*) { return true; }
bool function_keys_changed() { return false; }
void reset_function_keys() {}
int expand_function_key(uint16_t, char*, char*&, bool) { return 0; }
void list_function_keys() {}

interp::CommandResult cmd_function_keys(units::UnitRecord*, units::OpenUnit*, units::ConfigHeader&,
                                        uint16_t, units::UnitTable&, units::OpenUnitTable&,
                                        const char*) {
    return interp::kDone;
}

}  // namespace zv::console
