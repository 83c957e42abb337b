/*
 * Chooses SimWindows as the platform, a new instance for each call.
 */
#include "host/platform/platform.h"
#include "host/platform/sim/sim_windows.h"

namespace host::platform {

std::unique_ptr<Platform> MakeDefaultPlatform() { return std::make_unique<SimWindows>(); }

}  // namespace host::platform
