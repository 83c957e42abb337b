#pragma once

#include <string>

#include "host/platform/platform.h"

namespace host {

// Starts a program hidden and suspended, puts it into `job` (when given; a failed assignment
// is ignored and the program still runs), then lets it run. False when it could not be
// started; otherwise `process` receives its handle.
bool LaunchHiddenInJob(platform::Platform& platform, const std::u16string& command_line,
                       const std::u16string& working_directory, platform::Platform::JobHandle job,
                       platform::Platform::ProcessHandle* process);

}  // namespace host
