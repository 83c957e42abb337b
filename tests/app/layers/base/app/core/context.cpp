/*
 * Passes contextValue() on through a function compiled in its own source.
 */
#include "app/core/context.h"

int contextCalls() { return contextValue(); }
