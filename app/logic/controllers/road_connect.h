#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

#include "app/data/models/vpn_service.h"
#include "app/logic/plugin_port/still_wanted.h"

namespace app {

class Context;

// Sends the connect for `target` through the bridge of its road: Xray's for the Xray road, the
// tunnel service's for AmneziaWG and OpenVPN, with `label` as the notification's server name.
// Nothing on success, else the text the user reads; throws when no road leads anywhere (no
// known protocol) or a bridge threw.
QCoro::Task<std::optional<std::string>> connectByRoad(Context& ctx, VpnService target,
                                                      std::string label, StillWanted stillWanted);

}  // namespace app
