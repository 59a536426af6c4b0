// Environment variables.
#pragma once

namespace zv::platform {

// The value of the variable, or nullptr when it is not set.
const char* get_env(const char* name);

// Sets the variable for the program and every child it starts from now on.
void set_env(const char* name, const char* value);

}  // namespace zv::platform
