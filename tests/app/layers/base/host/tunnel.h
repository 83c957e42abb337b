#pragma once

#include "engine/channel.h"

inline int tunnelState() { return channelCalls(); }
