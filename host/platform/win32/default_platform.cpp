#include "host/platform/platform.h"
#include "host/platform/win32/win32_platform.h"

namespace host::platform {

std::unique_ptr<Platform> MakeDefaultPlatform() { return std::make_unique<Win32Platform>(); }

}  // namespace host::platform
