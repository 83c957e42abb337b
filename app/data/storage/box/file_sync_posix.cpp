/*
 * Opens an existing file read-only and lets fsync decide the result; a missing file gives false.
 */
#include <fcntl.h>
#include <unistd.h>

#include "app/data/storage/box/file_sync.h"

namespace app {

bool syncFileToDisk(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace app
