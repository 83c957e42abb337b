#pragma once

#include <string>

// The Windows dynamic loader, shared by the real platform and by the simulated one when it runs
// on Windows (its stand-in libraries load for real).
namespace host::platform::win32 {

void* LoadLibraryAt(const std::u16string& path);
void* LibraryExport(void* library, const char* name);
void FreeLibraryHandle(void* library);

}  // namespace host::platform::win32
