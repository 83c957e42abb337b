#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <string>

#include "messaging/method_channel.h"
#include "messaging/tunnel_contract.h"

namespace app {

class Context;

// The tunnel channel and the calls on it that are not a connect.
namespace conf {

// Every tunnel command goes to the Windows program on this channel.
inline constexpr const char* kChannelName = messaging::tunnel_contract::kChannel;
// The Windows program sends connection states as messages of this name.
inline constexpr const char* kConnectionEventStreamV2Ray =
    messaging::tunnel_contract::kStateEventChannel;

// The tunnel channel on the context's messenger; throws std::logic_error before one is set.
messaging::MethodChannel channel(Context& ctx);

// 0 off, 1 starting, 2 on, 3 start failed.
struct HotspotStatus {
  int64_t status = 0;
  std::string name;
  std::string passphrase;

  bool operator==(const HotspotStatus&) const = default;
};

// "getHotspotStatus": a list of at least three items gives its status (0 unless item 0 is an
// integer), network name and passphrase (each "" unless a text); any other answer gives
// (0, "", ""). A channel error throws ChannelError.
QCoro::Task<HotspotStatus> getHotspotStatus(Context& ctx);
// "configureHotspot" [name, passphrase]; the reply is not read.
void setHotspotConfig(Context& ctx, const std::string& name, const std::string& passphrase);
// "setHotspotEnabled" [enabled]; the reply is not read.
void setHotspotEnabled(Context& ctx, bool enabled);

// Mobile settings calls; Windows answers them as not implemented.
// "showAppNotifSettings": its answer and any failure are ignored.
QCoro::Task<> showAppNotifSettings(Context& ctx);
// "openVpnSettings" with an empty list: the answer as an integer; failures throw.
QCoro::Task<int64_t> openVpnSettings(Context& ctx);

}  // namespace conf
}  // namespace app
