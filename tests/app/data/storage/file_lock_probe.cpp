// Takes a file lock in a process of its own: exit code 0 when the lock was taken, 3 when
// another holder has it, 2 on a wrong command line. Usage: file_lock_probe <lock file>
// clang-format off
#include <windows.h>
#include <shellapi.h>  // after windows.h, which it needs
// clang-format on

#include "app/data/storage/box/file_lock.h"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 2) return 2;
  app::FileLock lock;
  const bool taken = lock.acquire(std::filesystem::path(argv[1]));
  LocalFree(argv);
  return taken ? 0 : 3;
}
