#pragma once

#include <filesystem>

namespace app {

// An exclusive, non-waiting lock on a file, held until release or destruction (or the end of
// the process). The file is created when missing and emptied once the lock is held.
// Qt-free: one implementation per operating system (file_lock_posix.cpp, file_lock_win32.cpp).
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

  // False when another holder has the lock or the file cannot be opened.
  bool acquire(const std::filesystem::path& path);
  void release();
  bool held() const;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace app
