// The simulated Windows side's borrowed services when the simulation itself runs on Windows.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "host/platform/sim/host_services.h"
#include "host/platform/win32/win32_loader.h"
#include "host/platform/win32/win32_loopback.h"
#include "host/platform/win32/win32_random.h"

namespace host::platform::host_services {

// Converts the UTF-8 path in two passes, the first only measuring. The length is passed
// explicitly, so no NUL is counted: the 9 bytes of "C:\é.dll" become 8 UTF-16 units. An empty path
// or a failed measurement leaves the wide text empty, and the loader is called with that.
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

// The probe brings its own Winsock start, so it works whether or not the simulated StartWinsock
// was called. Every successful WSAStartup needs one WSACleanup.
bool ConnectLoopback(std::uint16_t port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  const bool connected = win32::ConnectLoopbackV4(port);
  WSACleanup();
  return connected;
}

// Each socket holds a Winsock start of its own, given back when it is closed.
std::int64_t OpenTcpSocket() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return -1;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // No CloseSocket will follow a failed open, so the start is given back here.
  if (s == INVALID_SOCKET) {
    WSACleanup();
    return -1;
  }
  return static_cast<std::int64_t>(s);
}

// Expects a socket from OpenTcpSocket, whose Winsock start is still held.
bool ConnectTcpLoopback(std::int64_t s, std::uint16_t port) {
  return win32::ConnectToLoopbackV4(static_cast<std::uint64_t>(s), port);
}

int SendOnSocket(std::int64_t s, const char* bytes, int size) {
  return send(static_cast<SOCKET>(s), bytes, size, 0);
}

// As with recv, 0 means the peer closed its side and a negative result is an error.
int ReceiveFromSocket(std::int64_t s, char* buffer, int size) {
  return recv(static_cast<SOCKET>(s), buffer, size, 0);
}

void ShutdownSocket(std::int64_t s) { shutdown(static_cast<SOCKET>(s), SD_BOTH); }

// Call once for each successful OpenTcpSocket; a second call would give back a start that belongs
// to another socket.
void CloseSocket(std::int64_t s) {
  closesocket(static_cast<SOCKET>(s));
  WSACleanup();
}

std::optional<std::uint16_t> ReserveLoopbackPort() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return std::nullopt;
  // Only the number outlives the cleanup: the socket that held the port is already closed, so
  // another program can take it before the caller does.
  const auto port = win32::ReserveLoopbackPortV4();
  WSACleanup();
  return port;
}

bool RandomBytes(void* buffer, std::size_t size) { return win32::FillRandom(buffer, size); }

// Real children are a posix service of the simulation; here none is ever started.
bool SpawnSuspended(const std::string&, const std::vector<std::string>&, const std::string&,
                    Child*) {
  // The Child is left untouched, so callers must go by the result.
  return false;
}
// SpawnSuspended hands out no child here, so these calls have nothing to act on.
void ResumeChild(int) {}
void CloseDescriptor(int) {}
std::optional<std::uint32_t> WaitForChild(int, std::uint32_t) { return std::nullopt; }
void KillChild(int) {}
void KillProcessGroup(int) {}
void CreateHostFolders(const std::string&) {}
bool WriteHostFile(const std::string&, const std::string&) { return false; }

}  // namespace host::platform::host_services
