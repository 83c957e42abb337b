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

  // Whether a SID stands for the Administrators, as owner of a file or folder or as one its
  // access list grants something: LocalSystem or the built-in Administrators group. (Wine
  // reports every file as its Unix user's; under wine the default platform widens this to
  // that user.)
  virtual bool IsAdministratorsSid(void* sid) const;

 private:
  Win32Tethering tethering_;
};

}  // namespace host::platform
