// The real Windows side's files, clock, dynamic libraries and loopback probe.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "host/platform/win32/win32_loader.h"
#include "host/platform/win32/win32_loopback.h"
#include "host/platform/win32/win32_platform.h"

namespace host::platform {

std::uint32_t Win32Platform::ProcessId() { return GetCurrentProcessId(); }

// Milliseconds since the system started, in 64 bits, so differences between two readings do not
// break at the wrap a 32-bit count reaches after about 49.7 days.
std::uint64_t Win32Platform::TickCount() { return GetTickCount64(); }

Platform::LibraryHandle Win32Platform::LoadDynamicLibrary(const std::u16string& path) {
  return win32::LoadLibraryAt(path);
}

void* Win32Platform::DynamicLibraryExport(LibraryHandle library, const char* name) {
  return win32::LibraryExport(library, name);
}

// Addresses got from DynamicLibraryExport point into the library, so none may be used once it has
// been unloaded.
void Win32Platform::FreeDynamicLibrary(LibraryHandle library) { win32::FreeLibraryHandle(library); }

bool Win32Platform::ConnectLoopback(std::uint16_t port) { return win32::ConnectLoopbackV4(port); }

}  // namespace host::platform
