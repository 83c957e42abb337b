/*
 * Passes tunnelState() on through a function compiled in its own source.
 */
#include "host/tunnel.h"

int tunnelCalls() { return tunnelState(); }
