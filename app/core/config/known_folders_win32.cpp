#include <shlobj.h>
#include <windows.h>

#include "app/core/config/known_folders.h"

namespace app {

std::u16string roamingAppDataFolder() {
  PWSTR path = nullptr;
  std::u16string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)))
    out.assign(reinterpret_cast<const char16_t*>(path));
  CoTaskMemFree(path);
  return out;
}

}  // namespace app
