#pragma once

#include "host/platform/platform.h"
#include "host/platform/win32/win32_tethering.h"

namespace host::platform {

// The real Windows side. Stateless: every call goes straight to the Windows API. Tests under
// wine derive from it to leave out the few calls wine does not implement.
class Win32Platform : public Platform {
 public:
#include "host/platform/platform_overrides.inc"

  TetheringApi& Tethering() override { return tethering_; }

 private:
  Win32Tethering tethering_;
};

}  // namespace host::platform
