// The real Windows side's files, clock, dynamic libraries and loopback probe.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "host/platform/win32/win32_platform.h"

namespace host::platform {

bool Win32Platform::RemoveFile(const std::u16string& path) {
  return DeleteFileW(reinterpret_cast<const wchar_t*>(path.c_str())) != FALSE;
}

std::optional<std::u16string> Win32Platform::TempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

std::uint32_t Win32Platform::ProcessId() { return GetCurrentProcessId(); }

std::uint64_t Win32Platform::TickCount() { return GetTickCount64(); }

Platform::LibraryHandle Win32Platform::LoadDynamicLibrary(const std::u16string& path) {
  return LoadLibraryExW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr,
                        LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* Win32Platform::DynamicLibraryExport(LibraryHandle library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void Win32Platform::FreeDynamicLibrary(LibraryHandle library) {
  ::FreeLibrary(static_cast<HMODULE>(library));
}

bool Win32Platform::ConnectLoopback(std::uint16_t port) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  closesocket(s);
  return connected;
}

}  // namespace host::platform
