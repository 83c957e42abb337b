/*
 * Adds the context's 2 and the channel's 1, giving 3.
 */
#pragma once

#include "app/core/context.h"
#include "messaging/channel.h"

inline int controllerValue() { return contextValue() + channelCalls(); }
