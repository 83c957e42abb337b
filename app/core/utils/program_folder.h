#pragma once

#include <string>

namespace app {

// The folder that holds the running program.
std::string getCurrentExeDir();

}  // namespace app
