/*
 * Decides whether the emergency button shows and how it looks, and runs its press. Two pure
 * functions hold the rules; the EmergencyConnect methods feed them the current values from the
 * Context on each call and keep no copy. The press awaits the controller before it reports its
 * end.
 */
#include "app/view/shell/emergency_connect.h"

#include <utility>

#include "app/core/context.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/emergency_connect_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"

namespace app {

bool emergencyButtonVisible(const QString& forceConfig, bool isConnectedNormalVpn,
                            bool isConnectedToForceVpn) {
  // With a configuration present and the user's own VPN connected this is false. An emergency
  // connection in use gives true even when the configuration is empty, so it can still be stopped.
  return (!forceConfig.isEmpty() && !isConnectedNormalVpn) || isConnectedToForceVpn;
}

EmergencyLook emergencyLookFor(ReqStatus status) {
  switch (status) {
    case ReqStatus::LOADING:
      return {kEmergencyActiveColor, EmergencyLook::Content::progress};
    case ReqStatus::SUCCESS:
      return {kEmergencyActiveColor, EmergencyLook::Content::stop};
    case ReqStatus::INITIAL:
    case ReqStatus::FAILED:
      break;
  }
  return {kEmergencyIdleColor, EmergencyLook::Content::connect};
}

bool EmergencyConnect::visible() const {
  auto& values = context_.get<ProcessValues>();
  return emergencyButtonVisible(context_.get<ApiSession>().forceConfig,
                                values.isConnectedNormalVpn(), values.isConnectedToForceVpn());
}

EmergencyLook EmergencyConnect::look() const {
  return emergencyLookFor(context_.get<ConnectionController>().vpnStatus());
}

bool EmergencyConnect::busy() const { return context_.get<EmergencyConnectController>().busy(); }

QCoro::Task<> EmergencyConnect::press() {
  auto toggle = context_.get<EmergencyConnectController>().toggleEmergencyVpn();
  const EmergencyOutcome outcome = co_await std::move(toggle);
  // An ignored press emits nothing; a failed one shows its toast first and still emits
  // pressFinished.
  if (outcome == EmergencyOutcome::ignored) co_return;
  if (outcome == EmergencyOutcome::connectFailed)
    context_.get<Feedback>().showError(context_.get<Translations>().tr("connectionFailedMessage"));
  emit pressFinished();
}

}  // namespace app
