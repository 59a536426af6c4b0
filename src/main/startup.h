#pragma once

#include <string>
#include <vector>

namespace zv::app {

// The whole run from the banner to the restored console; `warnings` are
// shown after the banner.
int run(int argc, char** argv, const std::vector<std::string>& warnings);

}  // namespace zv::app
