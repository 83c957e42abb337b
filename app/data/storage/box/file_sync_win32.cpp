/*
 * Flushes an existing file through a short-lived handle, opened for writing because
 * FlushFileBuffers needs write access; a missing file gives false.
 */
#include <windows.h>

#include "app/data/storage/box/file_sync.h"

namespace app {

bool syncFileToDisk(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool synced = FlushFileBuffers(h) != 0;
  CloseHandle(h);
  return synced;
}

}  // namespace app
