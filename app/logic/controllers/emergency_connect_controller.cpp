#include "app/logic/controllers/emergency_connect_controller.h"

#include <QPointer>
#include <utility>

#include "app/core/context.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/emergency_config.h"
#include "app/logic/plugin_port/bounded_json.h"
#include "app/logic/plugin_port/server_config_reduction.h"
#include "app/logic/plugin_port/v2ray_channel.h"

namespace app {

QCoro::Task<EmergencyOutcome> EmergencyConnectController::toggleEmergencyVpn() {
  if (busy_) co_return EmergencyOutcome::ignored;
  busy_ = true;
  QPointer<EmergencyConnectController> self(this);
  EmergencyOutcome outcome = EmergencyOutcome::nothing;
  try {
    auto run = runEmergencyToggle();
    outcome = co_await std::move(run);
  } catch (...) {
  }
  if (self) busy_ = false;
  co_return outcome;
}

QCoro::Task<EmergencyOutcome> EmergencyConnectController::runEmergencyToggle() {
  auto& session = ctx_.get<ApiSession>();
  auto text = decodeForceConfig(session.forceConfig);
  if (!text) co_return EmergencyOutcome::nothing;
  auto& connection = ctx_.get<ConnectionController>();
  if (connection.disconnectIfStillActive()) co_return EmergencyOutcome::stopped;
  const std::uint64_t generation = connection.beginEmergencyTunnel();
  QPointer<EmergencyConnectController> self(this);
  QPointer<ConnectionController> tunnel(&connection);
  const StillWanted stillWanted = [tunnel, generation] {
    return tunnel && tunnel->isCurrent(generation);
  };
  session.setApiClient(buildHttp(ctx_));
  setIsConnectedToForceVpn(ctx_, true);
  bool failed = false;
  try {
    // Downloaded text, read under the bounds for outside text; unreadable, the connect fails.
    // Coroutine rule: see the README, "Developers".
    // Outside text like a server's: only its outbounds, routing and DNS reach the core.
    V2rayCoreConfig config = reducedServerConfig({parseBounded(*text), std::nullopt});
    std::string label = "VPN";
    auto connect = ctx_.get<V2rayChannel>().toggleV2rayVpn(std::move(label), std::move(config),
                                                           false, true, std::nullopt, stillWanted);
    co_await std::move(connect);
  } catch (const std::exception&) {
    failed = true;
  }
  // Stopped or overtaken meanwhile: nothing to report.
  if (!self || !stillWanted()) co_return EmergencyOutcome::nothing;
  co_return failed ? EmergencyOutcome::connectFailed : EmergencyOutcome::connected;
}

}  // namespace app
