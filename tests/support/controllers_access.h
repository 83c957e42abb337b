/*
 * Lets tests set controller state without driving the application to it. One access class per
 * controller hands out references to its fields, and ControllersTestAccess gathers them behind a
 * single Context, with small proxy types where a plain reference would not be enough. Writes
 * through the references raise no signal by themselves, so a test arranges its state first and
 * calls announce afterwards. The free functions at the end wire, start and reset the controllers;
 * wireControllers has to run before initControllers, which looks the controllers up.
 */
#pragma once

#include "app/core/context.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connected_info_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/controller_registration.h"
#include "app/logic/controllers/fast_connect_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/controllers/session_controller.h"

namespace app {

// Let a test arrange the controllers' state directly where driving it there would only repeat
// another test; the controllers themselves never read through them.
class ConnectionControllerTestAccess {
 public:
  // The accessors return `auto&`, so a test reads and writes the controller's own field, with its
  // exact type, and passes by any checks a setter would make. Renaming a field in the controller
  // means changing it here too.
  static auto& activeProtocol(ConnectionController& c) { return c.activeProtocol_; }
  static auto& lastConnectionState(ConnectionController& c) { return c.lastConnectionState_; }
  static auto& reconnectAfterStop(ConnectionController& c) { return c.reconnectAfterStop_; }
  static auto& pendingReconnect(ConnectionController& c) { return c.pendingReconnect_; }
  static auto& isFastConnectMode(ConnectionController& c) { return c.isFastConnectMode_; }
  static auto& connectingServiceId(ConnectionController& c) { return c.connectingServiceId_; }
  // Arranges the state a status stands for, as setVpnStatus would without its side effects.
  struct ArrangedStatus {
    // A reference, so the proxy is a view of the controller and must not outlive it.
    ConnectionController& c;
    ArrangedStatus& operator=(ReqStatus status) {
      // There is no default case: a status outside these four leaves the phase as it was.
      switch (status) {
        case ReqStatus::INITIAL:
          c.phase_ = {ConnectionState::idle};
          break;
        case ReqStatus::LOADING:
          // Only this status spells out a connection kind and a third value; the other cases give
          // the state alone.
          c.phase_ = {ConnectionState::connecting, ConnectionKind::normal, true};
          break;
        case ReqStatus::SUCCESS:
          c.phase_ = {ConnectionState::connected};
          break;
        case ReqStatus::FAILED:
          c.phase_ = {ConnectionState::failed};
          break;
      }
      return *this;
    }
    // Reading asks the controller to work the status out from its present state, so it also shows
    // changes made since the last assignment through the proxy.
    operator ReqStatus() const { return c.vpnStatus(); }
  };
  static ArrangedStatus vpnStatus(ConnectionController& c) { return {c}; }
  // Directly connected slots run inside this call, so the fields they read must be arranged before
  // it.
  static void announce(ConnectionController& c) { emit c.connectionChanged(); }
};

class ServerSelectionControllerTestAccess {
 public:
  static auto& selectedVpnService(ServerSelectionController& c) { return c.selectedVpnService_; }
  // This is the shared pointer itself, whose group is const. To change one member of the group, go
  // through ControllersTestAccess::selectedProtocol, which copies it first.
  static auto& selectedProtocol(ServerSelectionController& c) { return c.selectedProtocol_; }
  static void announce(ServerSelectionController& c) { emit c.selectionChanged(); }
};

class ConnectedInfoControllerTestAccess {
 public:
  static auto& connectedServerPing(ConnectedInfoController& c) { return c.connectedServerPing_; }
  static auto& isPingingConnectedServer(ConnectedInfoController& c) {
    return c.isPingingConnectedServer_;
  }
  static auto& publicIp(ConnectedInfoController& c) { return c.publicIp_; }
  static auto& isFetchingPublicIp(ConnectedInfoController& c) { return c.isFetchingPublicIp_; }
  static auto& timerLoopId(ConnectedInfoController& c) { return c.timerLoopId_; }
  static auto& isTimerRunning(ConnectedInfoController& c) { return c.isTimerRunning_; }
  static auto& connectedTime(ConnectedInfoController& c) { return c.connectedTime_; }
  static void announce(ConnectedInfoController& c) {
    // The connected time has a signal of its own, so both are needed to cover the fields above.
    emit c.changed();
    emit c.connectedTimeChanged();
  }
};

class AccountControllerTestAccess {
 public:
  static auto& overflowDevices(AccountController& c) { return c.overflowDevices_; }
  static auto& isAccountExpired(AccountController& c) { return c.isAccountExpired_; }
  static auto& isDashboardLoaded(AccountController& c) { return c.isDashboardLoaded_; }
  static auto& dashboardStatus(AccountController& c) { return c.dashboardStatus_; }
  static auto& refreshToastStatus(AccountController& c) { return c.refreshToastStatus_; }
  static auto& terminateOtherSessionsStatus(AccountController& c) {
    return c.terminateOtherSessionsStatus_;
  }
  static auto& terminateExactSessionStatus(AccountController& c) {
    return c.terminateExactSessionStatus_;
  }
  static auto& refreshStatusStatus(AccountController& c) { return c.refreshStatusStatus_; }
  static auto& availableUpdate(AccountController& c) { return c.availableUpdate_; }
  static auto& appUpdateChecked(AccountController& c) { return c.appUpdateChecked_; }
  // Goes through the controller's dashboard() method and not through a field, unlike the other
  // accessors of this class.
  static SharedDashboard& dashboard(AccountController& c) { return c.dashboard(); }
  static void announce(AccountController& c) { emit c.dashboardChanged(); }
};

class SessionControllerTestAccess {
 public:
  static auto& usernameInput(SessionController& c) { return c.usernameInput_; }
  static auto& passwordInput(SessionController& c) { return c.passwordInput_; }
  static auto& repeatNewPassword(SessionController& c) { return c.repeatNewPassword_; }
  static auto& currentPassword(SessionController& c) { return c.currentPassword_; }
  static auto& newPassword(SessionController& c) { return c.newPassword_; }
  static auto& loginStatus(SessionController& c) { return c.loginStatus_; }
  static auto& changePasswordStatus(SessionController& c) { return c.changePasswordStatus_; }
  static auto& logoutStatus(SessionController& c) { return c.logoutStatus_; }
  // One signal stands for the text inputs as well as the request statuses.
  static void announce(SessionController& c) { emit c.requestsChanged(); }
};

class FastConnectControllerTestAccess {
 public:
  static auto& fastConnectCandidates(FastConnectController& c) { return c.fastConnectCandidates_; }
  static auto& cancelPinging(FastConnectController& c) { return c.cancelPinging_; }
  static auto& pingProgress(FastConnectController& c) { return c.pingProgress_; }
  static auto& pingedCount(FastConnectController& c) { return c.pingedCount_; }
  static auto& internetProviderType(FastConnectController& c) { return c.internetProviderType_; }
  static auto& servicePings(FastConnectController& c) { return c.servicePings_; }
  static void announce(FastConnectController& c) { emit c.delaysChanged(); }
};

// All of the above, for the controllers of one context.
class ControllersTestAccess {
 public:
  // Keeps only a reference and looks the controller up on each call. A temporary from arrange(c)
  // is therefore enough to write through, as in `arrange(c).loginStatus() = status`, while the
  // Context has to outlive any accessor that is kept.
  explicit ControllersTestAccess(Context& c) : c_(c) {}
  auto& usernameInput() {
    return SessionControllerTestAccess::usernameInput(c_.get<SessionController>());
  }
  auto& passwordInput() {
    return SessionControllerTestAccess::passwordInput(c_.get<SessionController>());
  }
  auto& repeatNewPassword() {
    return SessionControllerTestAccess::repeatNewPassword(c_.get<SessionController>());
  }
  auto& currentPassword() {
    return SessionControllerTestAccess::currentPassword(c_.get<SessionController>());
  }
  auto& newPassword() {
    return SessionControllerTestAccess::newPassword(c_.get<SessionController>());
  }
  auto& activeProtocol() {
    return ConnectionControllerTestAccess::activeProtocol(c_.get<ConnectionController>());
  }
  auto& lastConnectionState() {
    return ConnectionControllerTestAccess::lastConnectionState(c_.get<ConnectionController>());
  }
  auto& fastConnectCandidates() {
    return FastConnectControllerTestAccess::fastConnectCandidates(c_.get<FastConnectController>());
  }
  auto& selectedVpnService() {
    return ServerSelectionControllerTestAccess::selectedVpnService(
        c_.get<ServerSelectionController>());
  }
  auto& overflowDevices() {
    return AccountControllerTestAccess::overflowDevices(c_.get<AccountController>());
  }
  // The selected group, set or changed as a value of the test's own.
  struct SelectedGroup {
    // Refers to the controller's own pointer, so assigning or resetting through the proxy changes
    // the controller's selection at once.
    std::shared_ptr<const Protocols>& held;
    SelectedGroup& operator=(Protocols group) {
      // Puts a new object in place and leaves the old group untouched, so others that share the
      // old pointer go on seeing the old values.
      held = std::make_shared<const Protocols>(std::move(group));
      return *this;
    }
    SelectedGroup& operator=(std::optional<Protocols> group) {
      // The moved value is a Protocols, so this picks the overload above and does not call itself
      // again.
      if (group) return *this = std::move(*group);
      // An empty optional clears the selection, the same as reset().
      held.reset();
      return *this;
    }
    void reset() { held.reset(); }
    // Check this before using `->` when a selection is not certain, since `->` dereferences the
    // held pointer.
    explicit operator bool() const { return held != nullptr; }
    // A copy of its own first, so that a change never reaches the dashboard it may share.
    Protocols* operator->() {
      // Each use of `->` copies again, even one that only reads. After `group->a = 1; group->b =
      // 2`, the second copy starts from the first and so carries both changes.
      auto own = std::make_shared<Protocols>(*held);
      // The controller's pointer now owns the copy, which keeps the returned raw pointer valid
      // after `own` goes away. The next `->` or assignment replaces that copy, so don't store the
      // raw pointer.
      held = own;
      return own.get();
    }
  };
  // Returned by value, but copies of the proxy all refer to the same pointer in the controller.
  SelectedGroup selectedProtocol() {
    return {
        ServerSelectionControllerTestAccess::selectedProtocol(c_.get<ServerSelectionController>())};
  }
  // The account's expiry, set as the account sets it: the connection is told too.
  struct AccountExpiry {
    Context& c;
    AccountExpiry& operator=(bool expired) {
      // The account's field is written first, so whatever setAccountExpired sets off already finds
      // the new value there. Setting the field alone would leave the connection controller with
      // its earlier one.
      AccountControllerTestAccess::isAccountExpired(c.get<AccountController>()) = expired;
      c.get<ConnectionController>().setAccountExpired(expired);
      return *this;
    }
  };
  // This proxy can only be assigned to; it has no conversion back to bool.
  AccountExpiry isAccountExpired() { return {c_}; }
  auto& reconnectAfterStop() {
    return ConnectionControllerTestAccess::reconnectAfterStop(c_.get<ConnectionController>());
  }
  auto& isDashboardLoaded() {
    return AccountControllerTestAccess::isDashboardLoaded(c_.get<AccountController>());
  }
  auto& pendingReconnect() {
    return ConnectionControllerTestAccess::pendingReconnect(c_.get<ConnectionController>());
  }
  auto& isFastConnectMode() {
    return ConnectionControllerTestAccess::isFastConnectMode(c_.get<ConnectionController>());
  }
  auto& connectingServiceId() {
    return ConnectionControllerTestAccess::connectingServiceId(c_.get<ConnectionController>());
  }
  auto& cancelPinging() {
    return FastConnectControllerTestAccess::cancelPinging(c_.get<FastConnectController>());
  }
  auto& pingProgress() {
    return FastConnectControllerTestAccess::pingProgress(c_.get<FastConnectController>());
  }
  auto& pingedCount() {
    return FastConnectControllerTestAccess::pingedCount(c_.get<FastConnectController>());
  }
  auto& connectedServerPing() {
    return ConnectedInfoControllerTestAccess::connectedServerPing(
        c_.get<ConnectedInfoController>());
  }
  auto& isPingingConnectedServer() {
    return ConnectedInfoControllerTestAccess::isPingingConnectedServer(
        c_.get<ConnectedInfoController>());
  }
  auto& internetProviderType() {
    return FastConnectControllerTestAccess::internetProviderType(c_.get<FastConnectController>());
  }
  // Returns the ArrangedStatus proxy and not a ReqStatus. `auto s = arrange(c).vpnStatus()` stays
  // a live view that changes with the controller; declare `ReqStatus s` to keep the value of the
  // moment.
  auto vpnStatus() {
    return ConnectionControllerTestAccess::vpnStatus(c_.get<ConnectionController>());
  }
  auto& publicIp() {
    return ConnectedInfoControllerTestAccess::publicIp(c_.get<ConnectedInfoController>());
  }
  auto& isFetchingPublicIp() {
    return ConnectedInfoControllerTestAccess::isFetchingPublicIp(c_.get<ConnectedInfoController>());
  }
  auto& dashboardStatus() {
    return AccountControllerTestAccess::dashboardStatus(c_.get<AccountController>());
  }
  auto& refreshToastStatus() {
    return AccountControllerTestAccess::refreshToastStatus(c_.get<AccountController>());
  }
  auto& loginStatus() {
    return SessionControllerTestAccess::loginStatus(c_.get<SessionController>());
  }
  auto& changePasswordStatus() {
    return SessionControllerTestAccess::changePasswordStatus(c_.get<SessionController>());
  }
  auto& terminateOtherSessionsStatus() {
    return AccountControllerTestAccess::terminateOtherSessionsStatus(c_.get<AccountController>());
  }
  auto& terminateExactSessionStatus() {
    return AccountControllerTestAccess::terminateExactSessionStatus(c_.get<AccountController>());
  }
  auto& logoutStatus() {
    return SessionControllerTestAccess::logoutStatus(c_.get<SessionController>());
  }
  auto& refreshStatusStatus() {
    return AccountControllerTestAccess::refreshStatusStatus(c_.get<AccountController>());
  }
  auto& availableUpdate() {
    return AccountControllerTestAccess::availableUpdate(c_.get<AccountController>());
  }
  auto& timerLoopId() {
    return ConnectedInfoControllerTestAccess::timerLoopId(c_.get<ConnectedInfoController>());
  }
  auto& isTimerRunning() {
    return ConnectedInfoControllerTestAccess::isTimerRunning(c_.get<ConnectedInfoController>());
  }
  auto& connectedTime() {
    return ConnectedInfoControllerTestAccess::connectedTime(c_.get<ConnectedInfoController>());
  }
  auto& servicePings() {
    return FastConnectControllerTestAccess::servicePings(c_.get<FastConnectController>());
  }
  auto& appUpdateChecked() {
    return AccountControllerTestAccess::appUpdateChecked(c_.get<AccountController>());
  }
  SharedDashboard& dashboard() {
    return AccountControllerTestAccess::dashboard(c_.get<AccountController>());
  }
  // Announces every kind of change, as after an arranged state.
  void announce() {
    // Slots connected directly to one signal finish before the next is raised. Arrange the state
    // of all six controllers before calling this, or an early listener may read a half-arranged
    // mix.
    ConnectionControllerTestAccess::announce(c_.get<ConnectionController>());
    ServerSelectionControllerTestAccess::announce(c_.get<ServerSelectionController>());
    ConnectedInfoControllerTestAccess::announce(c_.get<ConnectedInfoController>());
    AccountControllerTestAccess::announce(c_.get<AccountController>());
    FastConnectControllerTestAccess::announce(c_.get<FastConnectController>());
    SessionControllerTestAccess::announce(c_.get<SessionController>());
  }

 private:
  Context& c_;
};

inline ControllersTestAccess arrange(Context& c) { return ControllersTestAccess(c); }

// What the storage hook does after a cleared cache: each controller back to its start.
inline void resetControllers(Context& c) {
  // The server selection and connected info controllers get no reset call here, so a test that
  // arranged their fields should not count on this function alone to clear them.
  c.get<ConnectionController>().reset();
  c.get<FastConnectController>().reset();
  c.get<AccountController>().reset();
  c.get<SessionController>().reset();
}

// The controllers follow one another's signals as in the program, each wired as it is made:
// call before the first lookup of the connection or the account. Fast connect's request is left
// for the fixture to record or wire.
inline void wireControllers(Context& c) {
  // The second callback runs later, when the controller is made, and captures the Context by
  // reference; the Context must still be alive then. The first callback is handed the Context as
  // its own parameter, which hides the outer name.
  c.registerFactory<ConnectionController>(
      [](Context& c) { return std::make_unique<ConnectionController>(c); },
      [&c](ConnectionController& connection) { followConnection(c, connection); });
  // The account gets its own wiring step, so a test that looks up only one of the two controllers
  // still gets that one connected.
  c.registerFactory<AccountController>(
      [](Context& c) { return std::make_unique<AccountController>(c); },
      [&c](AccountController& account) { followAccount(c, account); });
}

// The start of the connection controllers, in the program's order: the stored selection, the
// state codes' subscription, the read of the cached dashboard.
inline void initControllers(Context& c) {
  // The selection goes first, so that it is already loaded when the connection and the account
  // start.
  c.get<ServerSelectionController>().onInit();
  c.get<ConnectionController>().onInit();
  // Last, because reading the cached dashboard may raise signals that the controllers started
  // above should be ready to hear.
  c.get<AccountController>().onInit();
}

}  // namespace app
