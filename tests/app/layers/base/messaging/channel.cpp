/*
 * Returns the constant 1 that controllerValue() and tunnelState() build on.
 */
#include "messaging/channel.h"

int channelCalls() { return 1; }
