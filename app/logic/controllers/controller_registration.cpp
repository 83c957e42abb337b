/*
 * Joins the controllers to one another and to the network and storage code without direct
 * references between them. Small adapters implement the ports which that code calls, and Qt
 * connections carry the signals of the connection and account controllers to their followers.
 * Adapters and lambdas keep nothing but the Context and look their target up when a call or signal
 * comes, so registering them makes none of the target controllers. The Context therefore has to
 * outlive whatever holds an adapter or emits a signal.
 */
#include "app/logic/controllers/controller_registration.h"

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/network/api_ports.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/storage_hooks.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connected_info_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/emergency_connect_controller.h"
#include "app/logic/controllers/fast_connect_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/controllers/session_controller.h"
#include "app/logic/controllers/storage_notice.h"

namespace app {

namespace {

class MainControllerPortAdapter : public MainControllerPort {
 public:
  explicit MainControllerPortAdapter(Context& ctx) : ctx_(ctx) {}

  bool isVpnConnected() override {
    // A tunnel still being made, or one that failed, answers false here: SUCCESS alone counts as
    // connected.
    return ctx_.get<ConnectionController>().vpnStatus() == ReqStatus::SUCCESS;
  }
  // The port's method returns nothing, so the coroutine is started detached and the caller goes on
  // before the toggle has ended.
  void toggleVpn() override { startDetached(ctx_.get<ConnectionController>().toggleVpn()); }
  void goForceToRestrictDevice(const OverflowDevices& devices) override {
    ctx_.get<AccountController>().goForceToRestrictDevice(devices);
  }
  // Reaches the emergency controller alone, which passes the call on as its configArrived signal.
  void notifyListeners() override {
    ctx_.get<EmergencyConnectController>().emergencyConfigArrived();
  }

 private:
  Context& ctx_;
};

class SessionExpiryAdapter : public SessionExpiry {
 public:
  explicit SessionExpiryAdapter(Context& ctx) : ctx_(ctx) {}
  void sessionExpired() override { ctx_.get<SessionController>().sessionExpired(); }

 private:
  Context& ctx_;
};

// After a cleared cache each controller returns its own transient state to the start.
class StorageHooksAdapter : public StorageHooks {
 public:
  explicit StorageHooksAdapter(Context& ctx) : ctx_(ctx) {}
  void cleanControllerVars() override {
    ctx_.get<ConnectionController>().reset();
    // This also moves the fast-connect run on, so a measurement still waiting for its answer finds
    // its run over.
    ctx_.get<FastConnectController>().reset();
    ctx_.get<AccountController>().reset();
    ctx_.get<SessionController>().reset();
  }

 private:
  Context& ctx_;
};

}  // namespace

void registerControllerHooks(Context& ctx) {
  // The Context takes ownership of the adapter and the store gets a plain pointer to it, so the
  // adapter must stay in place while the store can still call its hooks.
  auto& hooks = ctx.put<StorageHooks>(std::make_unique<StorageHooksAdapter>(ctx));
  ctx.get<SharedStore>().setHooks(&hooks);
  // Registered with the store before the first write it could be told of.
  if (ctx.get<LocalStorageProvider>().initialized()) ctx.get<StorageNotice>();
}

void connectControllerSignals(Context& ctx, ConnectionController& connection) {
  // Looked up at each press, so that fast connect is made only once it is wanted.
  QObject::connect(
      &connection, &ConnectionController::fastConnectWanted, &connection, [&ctx](bool navigate) {
        // Without a provider passed in, fast connect detects it itself.
        ctx.get<FastConnectController>().prepareForCheckingConnection(std::nullopt, navigate);
      });
}

// The connection is both sender and context object, so these links end with it. A second call
// would add a second set, and each follower would then run twice for one signal.
void followConnection(Context& ctx, ConnectionController& connection) {
  QObject::connect(&connection, &ConnectionController::tunnelUp, &connection, [&ctx] {
    ctx.get<ConnectedInfoController>().tunnelUp();
    ctx.get<ServerSelectionController>().connectSucceeded();
  });
  QObject::connect(&connection, &ConnectionController::connecting, &connection,
                   [&ctx] { ctx.get<ConnectedInfoController>().stopTimer(); });
  QObject::connect(&connection, &ConnectionController::tunnelGone, &connection,
                   [&ctx] { ctx.get<ConnectedInfoController>().tunnelGone(); });
  QObject::connect(&connection, &ConnectionController::resumed, &connection,
                   [&ctx] { startDetached(ctx.get<ConnectedInfoController>().fetchPublicIp()); });
}

void followAccount(Context& ctx, AccountController& account) {
  QObject::connect(&account, &AccountController::serversApplied, &account,
                   [&ctx](bool refreshServers, bool reconnectIfPossible) {
                     ctx.get<ServerSelectionController>().dashboardApplied(refreshServers,
                                                                           reconnectIfPossible);
                   });
}

void registerControllerPorts(Context& ctx) {
  // The factory builds the adapter from the Context it is handed; nothing is made at this point.
  ctx.registerFactory<MainControllerPort>(
      [](Context& c) { return std::make_unique<MainControllerPortAdapter>(c); });
  ctx.registerFactory<SessionExpiry>(
      [](Context& c) { return std::make_unique<SessionExpiryAdapter>(c); });
}

}  // namespace app
