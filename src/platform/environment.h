// Environment variables.
#pragma once

#include <string>

namespace zv::platform {

// The value of the variable, or nullptr when it is not set.
const char* get_env(const char* name);

// The user's home directory: HOME, or the password database's entry for
// the user when HOME is unset or empty; empty when neither names one.
std::string home_directory();

// Sets the variable for the program and every child it starts from now on.
void set_env(const char* name, const char* value);

}  // namespace zv::platform
