#pragma once

namespace zv::app {

// The whole run from the banner to the restored console.
int run(int argc, char** argv);

}  // namespace zv::app
