#pragma once

namespace app {

// The connection states the Windows program sends on "v2ray_events", and the controller's own.
namespace state_codes {

inline constexpr int kConnecting = 3;
inline constexpr int kConnected = 31;
inline constexpr int kFailed = 32;
inline constexpr int kDisconnected = 41;
// Connected, recorded when the status is set without a code.
inline constexpr int kConnectedWithoutCode = 61;
// No code: the first code to arrive always differs from it.
inline constexpr int kNone = 12;

}  // namespace state_codes
}  // namespace app
