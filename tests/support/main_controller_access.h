/*
 * Hands out references to a MainController's own members, so a test writes its state in place. The
 * test gets the accessor from arrange(), sets what it needs and then calls announce() if listeners
 * should notice. The writes themselves emit no signal and bypass the controller's methods, so
 * values that belong together have to be set together.
 */
#pragma once

#include "app/logic/controllers/main_controller.h"

namespace app {

// Lets a test arrange the connection controller's state directly where driving it there would
// only repeat another test; the controller itself never reads through it.
class MainControllerTestAccess {
 public:
  explicit MainControllerTestAccess(MainController& c) : c_(c) {}
  // auto& keeps the member's declared type and refers to it in place; storing the result in a
  // plain auto variable makes a copy, and writes to that never reach the controller.
  auto& usernameInput() { return c_.usernameInput_; }
  auto& passwordInput() { return c_.passwordInput_; }
  auto& repeatNewPassword() { return c_.repeatNewPassword_; }
  auto& currentPassword() { return c_.currentPassword_; }
  auto& newPassword() { return c_.newPassword_; }
  auto& activeProtocol() { return c_.activeProtocol_; }
  auto& lastConnectionState() { return c_.lastConnectionState_; }
  auto& fastConnectCandidates() { return c_.fastConnectCandidates_; }
  auto& selectedVpnService() { return c_.selectedVpnService_; }
  auto& overflowDevices() { return c_.overflowDevices_; }
  auto& selectedProtocol() { return c_.selectedProtocol_; }
  auto& isAccountExpired() { return c_.isAccountExpired_; }
  auto& reconnectAfterStop() { return c_.reconnectAfterStop_; }
  auto& isDashboardLoaded() { return c_.isDashboardLoaded_; }
  auto& pendingReconnect() { return c_.pendingReconnect_; }
  auto& isFastConnectMode() { return c_.isFastConnectMode_; }
  auto& connectingServiceId() { return c_.connectingServiceId_; }
  auto& cancelPinging() { return c_.cancelPinging_; }
  auto& pingProgress() { return c_.pingProgress_; }
  auto& pingedCount() { return c_.pingedCount_; }
  auto& connectedServerPing() { return c_.connectedServerPing_; }
  auto& isPingingConnectedServer() { return c_.isPingingConnectedServer_; }
  auto& internetProviderType() { return c_.internetProviderType_; }
  auto& vpnStatus() { return c_.vpnStatus_; }
  auto& publicIp() { return c_.publicIp_; }
  auto& isFetchingPublicIp() { return c_.isFetchingPublicIp_; }
  auto& dashboardStatus() { return c_.dashboardStatus_; }
  auto& refreshToastStatus() { return c_.refreshToastStatus_; }
  auto& loginStatus() { return c_.loginStatus_; }
  auto& changePasswordStatus() { return c_.changePasswordStatus_; }
  auto& terminateOtherSessionsStatus() { return c_.terminateOtherSessionsStatus_; }
  auto& terminateExactSessionStatus() { return c_.terminateExactSessionStatus_; }
  auto& logoutStatus() { return c_.logoutStatus_; }
  auto& refreshStatusStatus() { return c_.refreshStatusStatus_; }
  auto& availableUpdate() { return c_.availableUpdate_; }
  auto& timerLoopId() { return c_.timerLoopId_; }
  auto& isTimerRunning() { return c_.isTimerRunning_; }
  auto& connectedTime() { return c_.connectedTime_; }
  auto& servicePings() { return c_.servicePings_; }
  auto& appUpdateChecked() { return c_.appUpdateChecked_; }
  // Goes through the controller's dashboard() method, which has to return an lvalue for this
  // reference to bind.
  std::optional<LoginRp>& dashboard() { return c_.dashboard(); }
  // Announces every kind of change, as after an arranged state.
  void announce() {
    // Directly connected slots run inside each emit, so one on connectionChanged runs before
    // dashboardChanged goes out: finish arranging first.
    emit c_.connectionChanged();
    emit c_.connectedTimeChanged();
    emit c_.dashboardChanged();
    emit c_.delaysChanged();
    emit c_.requestsChanged();
  }

 private:
  // Not owned: the controller must outlive this object and the references taken from it.
  MainController& c_;
};

// The returned object may be a temporary: references obtained through it point into the controller
// and outlast it.
inline MainControllerTestAccess arrange(MainController& c) { return MainControllerTestAccess(c); }

}  // namespace app
