// Stopping the tunnel: the connection generation, the one stop routine for every state, the
// confirm's "disconnect if still active", and the stops that come before a cleared cache.
#include <QCoreApplication>
#include <QPointer>
#include <memory>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/exts.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/controllers/notification_controller.h"
#include "app/logic/plugin_port/v2ray_channel.h"
#include "app/logic/settings/app_theme.h"
#include "app/logic/ui/ui_services.h"

namespace app {

namespace {

using namespace std::chrono_literals;
namespace codes = state_codes;

constexpr char kSignInRoute[] = "/SIGN_IN_ROUTE";

// Resumes its waiter once, on whichever comes first.
struct OneShot {
  std::coroutine_handle<> handle;
  bool fired = false;
  void fire() {
    if (fired) return;
    fired = true;
    if (handle) handle.resume();
  }
};

struct OneShotAwaiter {
  std::shared_ptr<OneShot> shot;
  bool await_ready() const noexcept { return shot->fired; }
  void await_suspend(std::coroutine_handle<> handle) { shot->handle = handle; }
  void await_resume() const noexcept {}
};

}  // namespace

std::uint64_t MainController::beginGeneration() {
  reconnectCall_.cancel();
  reconnectAfterStop_ = false;
  return ++generation_;
}

bool MainController::tunnelMayRun() const {
  const int code = lastConnectionState_;
  // A stop already sent whose 41 has not come counts too: the tunnel may still be up.
  return isLoadingOrConnected(vpnStatus_) || emergencyBusy_ || stopPending_ ||
         ctx_.get<ProcessValues>().isConnectedToForceVpn() || code == codes::kConnecting ||
         code == codes::kConnected || code == codes::kConnectedWithoutCode;
}

void MainController::stopNow() {
  stopPending_ = true;
  setIsConnectedToForceVpn(ctx_, false);
  ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));
  activeProtocol_.reset();
  isTimerRunning_ = false;
  changeVpnStatusOutSideEvents(ReqStatus::INITIAL, codes::kDisconnected);
  storeStartTime("");
  setIsConnectedNormalVpn(ctx_, false);
  emit connectionChanged();
  startDetached(stopTunnel());
}

QCoro::Task<> MainController::waitForStopped(std::chrono::milliseconds bound) {
  auto shot = std::make_shared<OneShot>();
  QObject guard;
  connect(&ctx_.get<V2rayChannel>().pressureConnectionStream(),
          &ConnectionStateStream::stateReceived, &guard, [shot](qint64 code) {
            // Resumed outside the emission, which would otherwise outlive this frame's guard.
            if (code == codes::kDisconnected)
              QMetaObject::invokeMethod(
                  qApp, [shot] { shot->fire(); }, Qt::QueuedConnection);
          });
  const ScheduledCall timeout = ctx_.get<Scheduler>().callAfter(bound, [shot] { shot->fire(); });
  // Coroutine rule: see the README, "Developers".
  OneShotAwaiter wait{shot};
  co_await wait;
  timeout.cancel();
}

QCoro::Task<> MainController::stopTunnelAndWait(std::chrono::milliseconds bound) {
  beginGeneration();
  if (!tunnelMayRun()) co_return;
  // Listening before the stop is sent, so that its 41 cannot pass unseen.
  auto stopped = waitForStopped(bound);
  stopNow();
  co_await std::move(stopped);
}

bool MainController::disconnectIfStillActive() {
  if (!isLoadingOrConnected(vpnStatus_)) return false;
  beginGeneration();
  stopNow();
  return true;
}

void MainController::confirmProtocolChange() {
  if (disconnectIfStillActive()) return;
  startDetached(fetchData({.navigate = false, .refreshServers = true, .showLoading = false}));
}

QCoro::Task<> MainController::stopTunnelAndClearCache() {
  QPointer<MainController> self(this);
  // The stop is decided before anything is cleared: the cleared status would read as "not
  // connected".
  auto stopped = stopTunnelAndWait(kStopBound);
  co_await std::move(stopped);
  if (!self) co_return;
  ctx_.get<SharedStore>().clearCache();
}

QCoro::Task<> MainController::clearCacheAndSignOut() {
  QPointer<MainController> self(this);
  ctx_.get<ApiSession>().cancelAndRenewToken(QStringLiteral("cache cleared from the tray"));
  auto cleared = stopTunnelAndClearCache();
  co_await std::move(cleared);
  if (!self) co_return;
  showSignedOut();
}

void MainController::showSignedOut() {
  ctx_.get<NotificationController>().clear();
  changeAppTheme(ctx_, defaultAppColors());
  // Dialogs are closed by their own handles; every route gives way to the sign-in.
  if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed(kSignInRoute);
}

}  // namespace app
