#include "host/platform/sim/host_services.h"

// On Windows the simulation uses win32/sim_host_services_win32.cpp instead.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host::platform::host_services {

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

}  // namespace host::platform::host_services
