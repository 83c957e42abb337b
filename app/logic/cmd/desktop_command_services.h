#pragma once

#include <chrono>
#include <memory>

#include "app/logic/cmd/process_runner.h"
#include "app/logic/cmd/program_resolver.h"

namespace app {

// The outside services of the desktop clean-up, held by the Context. The constructor sets this
// machine's; tests replace them.
struct DesktopCommandServices {
  DesktopCommandServices();

  ProgramResolver resolver;
  std::shared_ptr<ProcessRunner> runner;
  // The longest the system-proxy tool may hold up the exit.
  std::chrono::milliseconds proxyTimeout{std::chrono::seconds(10)};
};

}  // namespace app
