#pragma once

#include <string>

// clang-format off
#include <windows.h>
#include <winstring.h>
// clang-format on

#include "host/platform/tethering.h"

namespace host::platform {

// The real tethering side: CoIncrementMTAUsage, IP Helper's LUID-to-GUID conversion, and the
// Windows Runtime network-information and tethering classes through their COM interfaces.
// Stateless; every reference it hands out releases its interface when dropped.
class Win32Tethering final : public TetheringApi {
 public:
  HResult IncrementMtaUsage() override;
  std::optional<Guid> InterfaceGuidFromLuid(std::uint64_t luid) override;
  HResult ConnectionProfiles(std::vector<std::unique_ptr<ConnectionProfile>>* profiles) override;
  HResult InternetConnectionProfile(std::unique_ptr<ConnectionProfile>* profile) override;
  HResult ManagerStatics(std::unique_ptr<TetheringManagerStatics>* statics) override;
  HResult CreateAccessPointConfiguration(
      std::unique_ptr<AccessPointConfiguration>* configuration) override;
};

namespace win32 {

// The text of a Windows Runtime string, UTF-16 as Windows holds it; a null handle (the empty
// string) gives empty text. The handle stays the caller's.
std::u16string HstringText(HSTRING text);

}  // namespace win32
}  // namespace host::platform
