#pragma once

#include <string>
#include <vector>

namespace zv::app {

struct Session;

// The whole run from the banner to the restored console; `warnings` are
// shown after the banner.
int run(Session& session, int argc, char** argv, const std::vector<std::string>& warnings);

}  // namespace zv::app
