#include "host/platform/win32/win32_random.h"

#include <windows.h>

// RtlGenRandom, exported by advapi32 as SystemFunction036.
extern "C" BOOLEAN NTAPI SystemFunction036(PVOID buffer, ULONG length);

namespace host::platform::win32 {

bool FillRandom(void* buffer, std::size_t size) {
  return size <= 0xffffffffu && SystemFunction036(buffer, static_cast<ULONG>(size)) != FALSE;
}

}  // namespace host::platform::win32
