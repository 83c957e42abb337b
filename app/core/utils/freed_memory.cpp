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

}  // namespace app
