#pragma once

#include <cstdint>
#include <functional>

namespace host {

// The states that travel to the application on "v2ray_events". No other value is ever sent.
using ConnectionStateCode = int32_t;
inline constexpr ConnectionStateCode kStateConnecting = 3;
inline constexpr ConnectionStateCode kStateConnected = 31;
inline constexpr ConnectionStateCode kStateFailed = 32;
inline constexpr ConnectionStateCode kStateDisconnected = 41;

// Handed to the engines by the connect workers; called from whatever thread the engine runs on.
using ConnectionStateCallback = std::function<void(ConnectionStateCode)>;

}  // namespace host
