#pragma once

#include "messaging/tunnel_contract.h"

namespace app {

// The connection states the Windows program sends on "v2ray_events", and the controller's own.
namespace state_codes {

inline constexpr int kConnecting = messaging::tunnel_contract::kStateConnecting;
inline constexpr int kConnected = messaging::tunnel_contract::kStateConnected;
inline constexpr int kFailed = messaging::tunnel_contract::kStateFailed;
// Failed because the tunnel never created its network adapter.
inline constexpr int kAdapterFailed = messaging::tunnel_contract::kStateAdapterFailed;
inline constexpr int kDisconnected = messaging::tunnel_contract::kStateDisconnected;
// Connected, recorded when the status is set without a code.
inline constexpr int kConnectedWithoutCode = 61;
// No code: the first code to arrive always differs from it.
inline constexpr int kNone = 12;

}  // namespace state_codes
}  // namespace app
