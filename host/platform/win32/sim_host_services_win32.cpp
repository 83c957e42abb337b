// The simulated Windows side's borrowed services when the simulation itself runs on Windows.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "host/platform/sim/host_services.h"
#include "host/platform/win32/win32_loader.h"

namespace host::platform::host_services {

void* LoadLibraryFile(const std::string& path) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                        reinterpret_cast<wchar_t*>(wide.data()), n);
  return win32::LoadLibraryAt(wide);
}

void* LibrarySymbol(void* library, const char* name) { return win32::LibraryExport(library, name); }

void FreeLibraryFile(void* library) { win32::FreeLibraryHandle(library); }

bool ConnectLoopback(std::uint16_t port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  const bool connected = win32::ConnectLoopbackV4(port);
  WSACleanup();
  return connected;
}

}  // namespace host::platform::host_services
