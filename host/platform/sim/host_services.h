#pragma once

#include <cstdint>
#include <string>

// What the simulated Windows side borrows from the system it runs on: the dynamic loader, so
// that stand-in engine libraries run for real, and the loopback interface, so that their
// listeners can be probed for real.
namespace host::platform::host_services {

void* LoadLibraryFile(const std::string& path);
void* LibrarySymbol(void* library, const char* name);
void FreeLibraryFile(void* library);
bool ConnectLoopback(std::uint16_t port);

}  // namespace host::platform::host_services
