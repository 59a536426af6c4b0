#pragma once

#include <string>
#include <vector>

namespace zv::app {

struct Session;

// The whole run from the banner to the restored console. `program` is the
// path the program was started by (may be null), `words` the command line
// after the options.
int run(Session& session, const char* program, std::vector<std::string> words);

}  // namespace zv::app
