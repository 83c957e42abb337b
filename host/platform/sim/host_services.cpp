#include "host/platform/sim/host_services.h"

#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace host::platform::host_services {

#ifdef _WIN32
void* LoadLibraryFile(const std::string& path) { return LoadLibraryA(path.c_str()); }
void* LibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void FreeLibraryFile(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
bool ConnectLoopback(std::uint16_t port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  bool connected = false;
  if (s != INVALID_SOCKET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    closesocket(s);
  }
  WSACleanup();
  return connected;
}
#else
void* LoadLibraryFile(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW); }
void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }
void FreeLibraryFile(void* library) { dlclose(library); }
bool ConnectLoopback(std::uint16_t port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(s);
  return connected;
}
#endif

}  // namespace host::platform::host_services
