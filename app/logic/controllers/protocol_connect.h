#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

#include "app/data/models/vpn_service.h"
#include "app/logic/tunnel_bridge/still_wanted.h"

namespace app {

class Context;

// Sends the connect for `target` through the bridge of its protocol: Xray's for the Xray protocol,
// the tunnel service's for AmneziaWG and OpenVPN, with `label` as the notification's server name.
// Nothing on success, else the text the user reads; throws when no bridge takes it (no
// known protocol) or a bridge threw.
QCoro::Task<std::optional<std::string>> connectByProtocol(Context& ctx, VpnService target,
                                                          std::string label,
                                                          StillWanted stillWanted);

}  // namespace app
