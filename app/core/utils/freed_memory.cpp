/*
 * Tunes how the C library's allocator gives memory back, using each platform's own call.
 */
#include "app/core/utils/freed_memory.h"

#include <malloc.h>

namespace app {

void returnFreedMemory() {
#if defined(_WIN32)
  _heapmin();
#elif defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void returnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
  // Setting the threshold explicitly also stops glibc from adjusting it by itself.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace app
