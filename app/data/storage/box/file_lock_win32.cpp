/*
 * Keeps the lock as an open handle with an exclusive LockFileEx range on it, so handle_ is
 * non-null exactly while the lock is held.
 */
#include <windows.h>

#include "app/data/storage/box/file_lock.h"

namespace app {

bool FileLock::acquire(const std::filesystem::path& path) {
  release();
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                  &at)) {
    CloseHandle(h);
    return false;
  }
  // The file pointer is still at 0 after opening, so this empties the file; the result does not
  // affect the lock.
  SetEndOfFile(h);
  handle_ = h;
  return true;
}

void FileLock::release() {
  if (!handle_) return;
  OVERLAPPED at{};
  UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &at);
  CloseHandle(handle_);
  handle_ = nullptr;
}

bool FileLock::held() const { return handle_ != nullptr; }

}  // namespace app
