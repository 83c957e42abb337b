#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/data/storage/box/file_lock.h"

namespace app {
namespace {

std::wstring thisFolder() {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, n);
  return path.substr(0, path.find_last_of(L"\\/"));
}

// Runs file_lock_probe (built beside this test) on the lock file; its exit code, or -1.
int probe(const std::wstring& lockFile) {
  std::wstring command = L"\"" + thisFolder() + L"\\file_lock_probe.exe\" \"" + lockFile + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

std::wstring freshLockFile() {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path =
      std::wstring(folder) + L"orvanta-lock-" + std::to_wstring(GetCurrentProcessId()) + L".lock";
  DeleteFileW(path.c_str());
  return path;
}

TEST(FileLockWin32, RefusesASecondProcessUntilReleased) {
  const std::wstring path = freshLockFile();
  {
    FileLock lock;
    ASSERT_TRUE(lock.acquire(path));
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(probe(path), 3);
    // A second handle in this process is refused too: the lock belongs to the holder.
    FileLock second;
    EXPECT_FALSE(second.acquire(path));
    EXPECT_FALSE(second.held());
  }
  // Released with its holder: another process may take it.
  EXPECT_EQ(probe(path), 0);
  DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace app
