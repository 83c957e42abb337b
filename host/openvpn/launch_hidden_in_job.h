#pragma once

#include <string>

#include "host/owned/owned_process.h"
#include "host/platform/platform.h"

namespace host {

// Starts a program hidden and suspended with `environment` as its whole environment, puts it
// into `job` (when given; a failed assignment is ignored and the program still runs), then lets
// it run. The running program, or an empty owner when it could not be started.
OwnedProcess LaunchHiddenInJob(platform::Platform& platform, const std::u16string& command_line,
                               const std::u16string& working_directory,
                               const platform::Platform::Environment& environment,
                               platform::Platform::JobHandle job);

}  // namespace host
