/*
 * Gives channelCalls() its body, which returns the constant 1.
 */
#include "engine/channel.h"

int channelCalls() { return 1; }
