#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>

#include "app/data/models/json_access.h"
#include "app/data/models/v2ray_core_config.h"
#include "app/logic/tunnel_bridge/connect_envelope.h"
#include "app/logic/tunnel_bridge/connection_state_stream.h"
#include "app/logic/tunnel_bridge/still_wanted.h"

namespace app {

class Context;

// The Xray bridge: sends an Xray connect to the Windows program and follows the states it sends
// back. Lives in the Context.
class V2rayChannel {
 public:
  explicit V2rayChannel(Context& ctx);
  ~V2rayChannel();

  // The stream of connection states; the first call installs its handler on "v2ray_events".
  ConnectionStateStream& pressureConnectionStream();

  // Builds the configuration text (local address and WARP keys filled in), notes the traffic
  // flag, sends the notification labels and then the envelope, each awaited. Completes with
  // nothing; every failure (a configuration that does not decode, a WARP registration, an error
  // reply) is thrown, except a refusal for a missing component or a build without engines,
  // which completes with its translated text. `isForceProxy` matters only to an in-process engine,
  // which Windows never runs. When `stillWanted` says no after the labels, the envelope is not
  // sent.
  QCoro::Task<std::optional<std::string>> toggleV2rayVpn(
      std::string label, V2rayCoreConfig config, bool needToSendTrafficUsage,
      bool isForceProxy = false, std::optional<std::string> serverHost = std::nullopt,
      StillWanted stillWanted = {});

  // The configuration text as sent: _buildConfig, every "LOCAL_DNS_IP" replaced by the
  // machine's address, the WARP placeholders filled; the traffic flag noted. A registration that
  // answers after `stillWanted` said no throws WarpError and touches nothing.
  QCoro::Task<std::string> prepareConfigText(V2rayCoreConfig config, bool needToSendTrafficUsage,
                                             StillWanted stillWanted = {});

  // The compact JSON of a configuration: a whole configuration gains default "inbounds" and
  // "routing" where missing; a list of outbounds becomes {"inbounds", "outbounds", "routing"}.
  // Throws JsonFormatError when a text does not decode.
  static std::string _buildConfig(const V2rayCoreConfig& config);

  // The Xray envelope for the configuration text.
  ConnectEnvelope _buildAmneziaEnvelope(const std::string& label,
                                        const std::optional<std::string>& serverHost,
                                        const std::string& configText);

  // The server address of the configuration's first "proxy" outbound that names one, else of
  // the first outbound that does; "" when none does.
  static std::string _extractServerHost(const Json& decodedConfig);

 private:
  Context& ctx_;
  std::unique_ptr<ConnectionStateStream> stream_;
};

}  // namespace app
