// For a child process about to exec zv: an environment that holds only
// what the test gives it, so that the shell the suite runs in cannot change
// a transcript, and the sanitizer settings of the run, so that a sanitized
// build still reports as the suite asked.
#pragma once

#include <stdlib.h>

#include <string>

namespace zv::testing_support {

inline void clean_child_environment(const char* path) {
    const char* asan = getenv("ASAN_OPTIONS");
    const char* ubsan = getenv("UBSAN_OPTIONS");
    const std::string asan_options = asan ? asan : "";
    const std::string ubsan_options = ubsan ? ubsan : "";
    clearenv();
    setenv("PATH", path, 1);
    if (!asan_options.empty()) setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    if (!ubsan_options.empty()) setenv("UBSAN_OPTIONS", ubsan_options.c_str(), 1);
}

}  // namespace zv::testing_support
