#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace app {

// Ends the process at once with a code; tests put their own. Lives in the Context.
struct ProcessExit {
  std::function<void(int)> exit = [](int code) {
    std::fflush(nullptr);
    std::_Exit(code);
  };
};

}  // namespace app
