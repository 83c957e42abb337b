// The real Windows side's hidden child processes.
#include <windows.h>

#include "host/platform/win32/win32_hidden_process.h"
#include "host/platform/win32/win32_platform.h"

namespace host::platform {

// The buffer holds MAX_PATH characters plus the ending zero. A longer path makes the call return
// the size it needs, so a length above MAX_PATH means nothing usable was written. That and a
// failure (0) both give an empty string.
std::u16string Win32Platform::SystemFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

// The system-wide Windows folder, asked for by its own call because GetWindowsDirectoryW can give
// a per-user folder under Terminal Services.
std::u16string Win32Platform::WindowsFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

std::optional<std::uint32_t> Win32Platform::RunHiddenProcess(const std::u16string& application,
                                                             const std::u16string& command_line,
                                                             std::uint32_t timeout_ms) {
  PROCESS_INFORMATION process{};
  if (!win32::CreateHiddenProcess(reinterpret_cast<const wchar_t*>(application.c_str()),
                                  command_line, {}, nullptr, 0, &process)) {
    return std::nullopt;
  }
  // The wait's result is not looked at: a child still running at the timeout is left running, and
  // its exit code reads as STILL_ACTIVE (259).
  WaitForSingleObject(process.hProcess, timeout_ms);
  DWORD exit_code = 1;
  if (!GetExitCodeProcess(process.hProcess, &exit_code)) exit_code = 1;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<std::uint32_t>(exit_code);
}

}  // namespace host::platform
