#include <memory>
#include <vector>

// clang-format off
#include <windows.h>
// clang-format on

#include "host/platform/platform.h"
#include "host/platform/win32/win32_platform.h"

namespace host::platform {
namespace {

// Only wine's ntdll has this export; a program cannot change the system's ntdll.
bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Wine keeps no owners: every file and folder shows as the Unix user's, whatever descriptor it
// was made with, and that user is the one every wine process runs as. There the user this
// program runs as stands for the Administrators, or the protected folder could never be had.
class WinePlatform : public Win32Platform {
 public:
  bool IsAdministratorsSid(void* sid) const override {
    return Win32Platform::IsAdministratorsSid(sid) || IsProcessUser(sid);
  }

 private:
  static bool IsProcessUser(void* sid) {
    if (!sid) return false;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool read =
        size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0;
    CloseHandle(token);
    return read && EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
  }
};

}  // namespace

std::unique_ptr<Platform> MakeDefaultPlatform() {
  if (RunningUnderWine()) return std::make_unique<WinePlatform>();
  return std::make_unique<Win32Platform>();
}

}  // namespace host::platform
