/*
 * Takes its value from channelCalls(), so includers must link a definition.
 */
#pragma once

#include "messaging/channel.h"

inline int tunnelState() { return channelCalls(); }
