#include "app/data/datastores/box/file_lock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <QFile>

namespace app {

#ifdef _WIN32

bool FileLock::acquire(const QString& path) {
  release();
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()),
                         GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                  &at)) {
    CloseHandle(h);
    return false;
  }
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

#else

bool FileLock::acquire(const QString& path) {
  release();
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  if (::ftruncate(fd, 0) != 0) {
    // An empty lock file is only tidiness; the lock itself is held.
  }
  fd_ = fd;
  return true;
}

void FileLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

bool FileLock::held() const { return fd_ >= 0; }

#endif

}  // namespace app
