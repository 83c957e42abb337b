#pragma once

#include <cstddef>

// The system's random bytes, shared by the real platform and by the simulated one when it runs
// on Windows.
namespace host::platform::win32 {

// Fills the buffer from RtlGenRandom; false when it cannot (or the buffer is over 4 GiB).
bool FillRandom(void* buffer, std::size_t size);

}  // namespace host::platform::win32
