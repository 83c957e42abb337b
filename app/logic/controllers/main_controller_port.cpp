/*
 * Connects narrow port interfaces, which the network, storage and connect code can call, to the
 * one MainController of the context. Each adapter holds only the Context and looks the controller
 * up when it is called, so registering a port does not itself need a controller. Calls pass
 * straight through, except that coroutine results are started detached because the ports are
 * synchronous. The two register functions at the end bind the adapters: factories for the ports,
 * and a single context-owned object for the storage hook.
 */
#include "app/logic/controllers/main_controller_port.h"

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/network/api_ports.h"
#include "app/data/storage/read_effects.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/storage_hooks.h"
#include "app/logic/controllers/main_controller.h"

namespace app {

namespace {

class MainControllerPortAdapter : public MainControllerPort {
 public:
  explicit MainControllerPortAdapter(Context& ctx) : ctx_(ctx) {}

  // LOADING answers false here: only an established tunnel counts as connected.
  bool isVpnConnected() override { return controller().vpnStatus() == ReqStatus::SUCCESS; }
  void toggleVpn() override { startDetached(controller().toggleVpn()); }
  void goForceToRestrictDevice(const OverflowDevices& devices) override {
    controller().goForceToRestrictDevice(devices);
  }
  // The emergency configuration arrived: the emergency button may show now.
  void notifyListeners() override { emit controller().connectionChanged(); }

 private:
  // Resolved anew on each call instead of being stored, which keeps the adapter's construction
  // free of the controller's.
  MainController& controller() { return ctx_.get<MainController>(); }
  Context& ctx_;
};

// The backend refused the session: stop a running tunnel and clear the local cache, forget the
// crash reports' account, and go back to the sign-in screen.
class SessionExpiryAdapter : public SessionExpiry {
 public:
  explicit SessionExpiryAdapter(Context& ctx) : ctx_(ctx) {}

  void sessionExpired() override {
    // The stop can wait for the tunnel's report, so it runs detached: the route changes below
    // without waiting, and the cache may be cleared only after the sign-in screen is requested.
    startDetached(ctx_.get<MainController>().stopTunnelAndClearCache());
    // Looked up with find and tested, so a context without a crash reporter still reaches the
    // navigation.
    if (auto* crashReporter = ctx_.find<CrashReporterUser>()) crashReporter->clearUser();
    ctx_.get<NavigationPort>().offAllNamed("/");
  }

 private:
  Context& ctx_;
};

}  // namespace

namespace {

class DashboardStatesAdapter : public DashboardStatesPort {
 public:
  explicit DashboardStatesAdapter(Context& ctx) : ctx_(ctx) {}
  void handleDashboardStates(bool showLoading, bool navigate, bool refreshServers,
                             bool reconnectIfPossible, const LoginRp& dashboard) override {
    ctx_.get<MainController>().handleDashboardStates(showLoading, navigate, refreshServers,
                                                     reconnectIfPossible, dashboard);
  }

 private:
  Context& ctx_;
};

class FastConnectAdapter : public FastConnectPort {
 public:
  explicit FastConnectAdapter(Context& ctx) : ctx_(ctx) {}
  void prepareForCheckingConnection(bool navigate) override {
    // No value is given for the first argument; only the navigate choice comes from the port's
    // caller.
    ctx_.get<MainController>().prepareForCheckingConnection(std::nullopt, navigate);
  }

 private:
  Context& ctx_;
};

class StorageHooksAdapter : public StorageHooks {
 public:
  explicit StorageHooksAdapter(Context& ctx) : ctx_(ctx) {}
  void cleanControllerVars() override { ctx_.get<MainController>().cleanControllerVars(); }

 private:
  Context& ctx_;
};

}  // namespace

void registerMainControllerAccountPorts(Context& ctx) {
  ctx.registerFactory<DashboardStatesPort>(
      [](Context& c) { return std::make_unique<DashboardStatesAdapter>(c); });
  ctx.registerFactory<FastConnectPort>(
      [](Context& c) { return std::make_unique<FastConnectAdapter>(c); });
  // The context takes ownership and the store receives a plain pointer to the same object, so the
  // hooks have to stay in the context for as long as the store may call them. That is why this one
  // is put at once instead of being registered as a factory.
  auto& hooks = ctx.put<StorageHooks>(std::make_unique<StorageHooksAdapter>(ctx));
  ctx.get<SharedStore>().setHooks(&hooks);
}

void registerMainControllerPort(Context& ctx) {
  ctx.registerFactory<MainControllerPort>(
      [](Context& c) { return std::make_unique<MainControllerPortAdapter>(c); });
  ctx.registerFactory<SessionExpiry>(
      [](Context& c) { return std::make_unique<SessionExpiryAdapter>(c); });
}

}  // namespace app
