#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/data/storage/box/file_lock.h"

namespace app {

bool FileLock::acquire(const std::filesystem::path& path) {
  release();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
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

}  // namespace app
