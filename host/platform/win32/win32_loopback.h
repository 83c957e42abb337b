#pragma once

#include <cstdint>
#include <optional>

// Loopback TCP over Winsock, shared by the real platform and by the simulated one when it runs
// on Windows. Winsock must have been started.
namespace host::platform::win32 {

// Connects the open TCP socket to 127.0.0.1:port.
bool ConnectToLoopbackV4(std::uint64_t socket, std::uint16_t port);
// Whether a TCP connection to 127.0.0.1:port succeeds.
bool ConnectLoopbackV4(std::uint16_t port);
// A port the system hands out on 127.0.0.1 just now (bound, read and given back).
std::optional<std::uint16_t> ReserveLoopbackPortV4();

}  // namespace host::platform::win32
