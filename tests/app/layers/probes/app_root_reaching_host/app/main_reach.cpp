// The library's entry folder reaching into the Windows program.
#include "host/tunnel.h"
