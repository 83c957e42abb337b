#pragma once

#include <cstdint>
#include <functional>

#include "messaging/tunnel_contract.h"

namespace host {

// The states that travel to the application on "v2ray_events". No other value is ever sent.
using ConnectionStateCode = int32_t;
inline constexpr ConnectionStateCode kStateConnecting =
    messaging::tunnel_contract::kStateConnecting;
inline constexpr ConnectionStateCode kStateConnected = messaging::tunnel_contract::kStateConnected;
inline constexpr ConnectionStateCode kStateFailed = messaging::tunnel_contract::kStateFailed;
inline constexpr ConnectionStateCode kStateAdapterFailed =
    messaging::tunnel_contract::kStateAdapterFailed;
inline constexpr ConnectionStateCode kStateDisconnected =
    messaging::tunnel_contract::kStateDisconnected;

// Handed to the engines by the connect workers; called from whatever thread the engine runs on.
using ConnectionStateCallback = std::function<void(ConnectionStateCode)>;

}  // namespace host
