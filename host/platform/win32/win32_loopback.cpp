// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "host/platform/win32/win32_loopback.h"

namespace host::platform::win32 {
namespace {

// Winsock wants port and address in network byte order: port 8080 (0x1F90) is stored as the bytes
// 1F 90.
sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

bool ConnectToLoopbackV4(std::uint64_t socket, std::uint16_t port) {
  const sockaddr_in address = LoopbackAddress(port);
  return connect(static_cast<SOCKET>(socket), reinterpret_cast<const sockaddr*>(&address),
                 sizeof(address)) == 0;
}

// The socket serves only the test and is closed on either outcome.
bool ConnectLoopbackV4(std::uint16_t port) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  const bool connected = ConnectToLoopbackV4(s, port);
  closesocket(s);
  return connected;
}

std::optional<std::uint16_t> ReserveLoopbackPortV4() {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return std::nullopt;
  // Port 0 lets bind pick a free port, and getsockname writes the chosen one back into the same
  // address.
  sockaddr_in address = LoopbackAddress(0);
  int length = sizeof(address);
  std::optional<std::uint16_t> port;
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // Closing frees the port again, so callers should use it soon and be ready for a failed bind.
  closesocket(s);
  return port;
}

}  // namespace host::platform::win32
