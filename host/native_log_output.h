#pragma once

#include "host/native_log.h"
#include "host/platform/platform.h"

namespace host {

// The log's real outside world: the standard error stream, the local clock, and the folder
// "Orvanta" under the local application data, made sure of when the writer starts.
NativeLogOutput MakeNativeLogOutput(platform::Platform& platform);

}  // namespace host
