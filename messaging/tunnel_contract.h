#pragma once

#include <cstdint>

// What the application and the Windows program say to each other over the messenger: the
// tunnel channel and its methods, and the channel of connection states with the codes it
// carries. Both sides name them only from here; tests/app/logic/tunnel_bridge/
// tunnel_contract_test.cpp drives each from the application's side to the program's handler.
namespace messaging::tunnel_contract {

// The application's calls go to the Windows program on this method channel.
inline constexpr char kChannel[] = "quillet/channeling";
// The Windows program sends connection states as messages on this channel: a success envelope
// holding one 32-bit integer, a state code below.
inline constexpr char kStateEventChannel[] = "v2ray_events";

// The methods of kChannel the Windows program answers.
inline constexpr char kAmneziaConnect[] = "amneziaConnect";  // [connect envelope JSON]
inline constexpr char kStopVpnTunnel[] = "stopVpnTunnel";
inline constexpr char kAmneziaDisconnect[] = "amneziaDisconnect";
inline constexpr char kAmneziaRequestStatus[] = "amneziaRequestStatus";  // state sent again
inline constexpr char kGetTunTraffic[] = "getTunTraffic";                // [rx, tx]
inline constexpr char kGetRealPing[] = "getRealPing";  // [name, configuration, test URL]
inline constexpr char kSetNotificationLabels[] = "setNotificationLabels";
inline constexpr char kNetworkConnectionCheck[] = "networkConnectionCheck";
inline constexpr char kGetHotspotStatus[] = "getHotspotStatus";    // [status, name, passphrase]
inline constexpr char kSetHotspotEnabled[] = "setHotspotEnabled";  // [enabled]
inline constexpr char kConfigureHotspot[] = "configureHotspot";    // [name, passphrase]

// The mobile settings calls of the application; the Windows program answers them as not
// implemented.
inline constexpr char kShowAppNotifSettings[] = "showAppNotifSettings";
inline constexpr char kOpenVpnSettings[] = "openVpnSettings";
inline constexpr char kDisableAllOptimizations[] = "disableAllOptimizations";

// The states sent on kStateEventChannel; no other value is ever sent.
inline constexpr int32_t kStateConnecting = 3;
inline constexpr int32_t kStateConnected = 31;
inline constexpr int32_t kStateFailed = 32;
// A failed connect whose tunnel never created its network adapter: failed, as 32, and the user
// is told which part failed.
inline constexpr int32_t kStateAdapterFailed = 33;
inline constexpr int32_t kStateDisconnected = 41;

}  // namespace messaging::tunnel_contract
