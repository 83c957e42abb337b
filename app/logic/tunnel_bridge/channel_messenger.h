#pragma once

#include "messaging/binary_messenger.h"

namespace app {

// The application's side of the engine's messenger, through which it reaches the Windows
// program. Set by the application's entry before any bridge is used. Lives in the Context.
struct ChannelMessenger {
  messaging::BinaryMessenger* messenger = nullptr;
};

}  // namespace app
