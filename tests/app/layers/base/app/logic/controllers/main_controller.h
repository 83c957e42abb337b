#pragma once

#include "app/core/context.h"
#include "engine/channel.h"

inline int controllerValue() { return contextValue() + channelCalls(); }
