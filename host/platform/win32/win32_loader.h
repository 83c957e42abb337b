#pragma once

#include <cstdint>
#include <string>

// The Windows dynamic loader and the loopback probe, shared by the real platform and by the
// simulated one when it runs on Windows (its stand-in libraries load for real).
namespace host::platform::win32 {

void* LoadLibraryAt(const std::u16string& path);
void* LibraryExport(void* library, const char* name);
void FreeLibraryHandle(void* library);
// Whether a TCP connection to 127.0.0.1:port succeeds. Winsock must have been started.
bool ConnectLoopbackV4(std::uint16_t port);

}  // namespace host::platform::win32
