#pragma once

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include "host/platform/win32/win32_platform.h"

namespace host_test {

// Wine keeps file security as Unix mode bits: every file and folder shows as owned by, and
// granted to, the Unix user (S-1-5-21-0-0-0-1000), whatever descriptor it was made with. Here
// that user stands for the Administrators, so that what the program makes counts as theirs;
// every other rule is judged as on Windows. The plain layer under wine takes the same files
// for a user's.
template <class Base = host::platform::Win32Platform>
class WineAdminPlatform : public Base {
 public:
  bool IsAdministratorsSid(void* sid) const override {
    if (Base::IsAdministratorsSid(sid)) return true;
    PSID wine_user = nullptr;
    if (!sid || !ConvertStringSidToSidW(L"S-1-5-21-0-0-0-1000", &wine_user)) return false;
    const bool same = EqualSid(sid, wine_user);
    LocalFree(wine_user);
    return same;
  }
};

}  // namespace host_test
