// A messaging source compiled into the tunnel logic's unity-built library, reaching up into it.
#include "host/tunnel.h"
