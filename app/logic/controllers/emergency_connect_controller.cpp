/*
 * Turns a press of the emergency button into a decoded configuration, then asks the connection
 * controller to stop or connect and reports what came of it.
 */
#include "app/logic/controllers/emergency_connect_controller.h"

#include <QPointer>
#include <utility>

#include "app/core/context.h"
#include "app/data/network/api_session.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/emergency_config.h"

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
  // The controller may have been destroyed while the sequence was suspended. An exception ends up
  // here too, so it cannot leave the button ignored for good.
  if (self) busy_ = false;
  co_return outcome;
}

QCoro::Task<EmergencyOutcome> EmergencyConnectController::runEmergencyToggle() {
  auto text = decodeForceConfig(ctx_.get<ApiSession>().forceConfig);
  if (!text) co_return EmergencyOutcome::nothing;
  auto& connection = ctx_.get<ConnectionController>();
  // True means a tunnel was being made or up and is now being stopped, so the press ends without a
  // connect.
  if (connection.disconnectIfStillActive()) co_return EmergencyOutcome::stopped;
  // Coroutine rule: see the README, "Developers".
  auto connecting = connection.connectEmergency(std::move(*text));
  switch (co_await std::move(connecting)) {
    case EmergencyConnectResult::sent:
      co_return EmergencyOutcome::connected;
    case EmergencyConnectResult::failed:
      co_return EmergencyOutcome::connectFailed;
    case EmergencyConnectResult::overtaken:
      break;
  }
  // Stopped or overtaken meanwhile: nothing to report.
  co_return EmergencyOutcome::nothing;
}

}  // namespace app
