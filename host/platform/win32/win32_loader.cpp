/*
 * Wraps the Windows library loader behind plain pointers, so callers need no Windows types.
 */
#include "host/platform/win32/win32_loader.h"

#include <windows.h>

namespace host::platform::win32 {

// The flag makes Windows look for the library's dependencies in its own folder; it needs an
// absolute path.
void* LoadLibraryAt(const std::u16string& path) {
  return LoadLibraryExW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr,
                        LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* LibraryExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeLibraryHandle(void* library) { ::FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace host::platform::win32
