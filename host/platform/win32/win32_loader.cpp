// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "host/platform/win32/win32_loader.h"

namespace host::platform::win32 {

void* LoadLibraryAt(const std::u16string& path) {
  return LoadLibraryExW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr,
                        LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* LibraryExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeLibraryHandle(void* library) { ::FreeLibrary(static_cast<HMODULE>(library)); }

bool ConnectLoopbackV4(std::uint16_t port) {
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

}  // namespace host::platform::win32
