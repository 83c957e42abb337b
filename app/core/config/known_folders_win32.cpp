/*
 * Asks Windows for two of its folders and copies each answer into a UTF-16 string that stays empty
 * on failure.
 */
#include <shlobj.h>
#include <windows.h>

#include "app/core/config/known_folders.h"

namespace app {

std::u16string roamingAppDataFolder() {
  PWSTR path = nullptr;
  std::u16string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)))
    out.assign(reinterpret_cast<const char16_t*>(path));
  // The shell allocates the path and the caller must free it, even after a failed call; a null
  // pointer is accepted.
  CoTaskMemFree(path);
  return out;
}

std::u16string systemFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
  // When the buffer is too small, the call returns the size it needs instead of the copied length.
  if (length == 0 || length > MAX_PATH) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

}  // namespace app
