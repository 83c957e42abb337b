/*
 * Picks the bridge for a server's protocol, awaits its connect and passes the bridge's answer on.
 * It keeps no state and changes no status, so the caller has to turn a returned text or an
 * exception into a failed connect. StillWanted is handed through to the bridge untouched.
 */
#include "app/logic/controllers/protocol_connect.h"

#include <stdexcept>
#include <utility>

#include "app/core/context.h"
#include "app/core/utils/util_services.h"
#include "app/logic/tunnel_bridge/amnezia_channel.h"
#include "app/logic/tunnel_bridge/connect_failure_text.h"
#include "app/logic/tunnel_bridge/notification_labels.h"
#include "app/logic/tunnel_bridge/v2_config_injector.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "app/logic/tunnel_bridge/xray_model_values.h"

namespace app {

// Everything but the context is taken by value, because the coroutine may be suspended after the
// caller's arguments have gone; the context itself must outlive the task.
QCoro::Task<std::optional<std::string>> connectByProtocol(Context& ctx, VpnService target,
                                                          std::string label,
                                                          StillWanted stillWanted) {
  const ProtocolType protocol = target.protocolType.value_or(ProtocolType::unknown);
  switch (protocol) {
    case ProtocolType::v2ray_protocol: {
      // Filled inside the try and used outside it, so only a refusal while building the
      // configuration becomes a text; what the bridge throws reaches the caller.
      std::optional<V2rayCoreConfig> completed;
      try {
        completed = V2ConfigInjector(ctx).applyStyles(target);
      } catch (const UnsafeServerConfigError& refusal) {
        // What the client model refuses reads as the server's unusable settings.
        co_return connectFailureText(ctx.get<UtilServices>(), refusal);
      }
      V2rayCoreConfig config = std::move(*completed);
      // Coroutine rule: see the README, "Developers".
      auto connect = ctx.get<V2rayChannel>().toggleV2rayVpn(
          std::move(label), std::move(config), target.needToSendTrafficUsage.value_or(false), false,
          target.address, std::move(stillWanted));
      auto error = co_await std::move(connect);
      co_return error;
    }
    case ProtocolType::amneziawg_protocol:
    case ProtocolType::openvpn_protocol: {
      // Stays empty when the server has no authorization string, which the channel receives as no
      // value.
      std::optional<Json> authorization;
      if (target.authorizationString) authorization = target.authorizationString->value();
      auto connect = ctx.get<AmneziaChannel>().connect(
          protocol, std::move(authorization),
          translateWithArgument(ctx.get<UtilServices>(), "connectedToStr", label), target.address,
          std::move(stillWanted));
      auto error = co_await std::move(connect);
      co_return error;
    }
    case ProtocolType::unknown:
      break;
  }
  // A server without a protocol gets here too, as a missing value was read as unknown above.
  throw std::runtime_error("no bridge for the server's protocol");
}

}  // namespace app
