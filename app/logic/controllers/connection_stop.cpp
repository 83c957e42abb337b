// Stopping the tunnel: the connection generation, the one stop routine for every state, the
// confirm's "disconnect if still active", and the stop that comes before a cleared cache.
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
#include "app/logic/controllers/connected_info_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/plugin_port/v2ray_channel.h"
#include "app/logic/ui/ui_services.h"

namespace app {

namespace {

using namespace std::chrono_literals;
namespace codes = state_codes;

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

std::uint64_t ConnectionController::beginGeneration() {
  reconnectCall_.cancel();
  reconnectAfterStop_ = false;
  return ++generation_;
}

bool ConnectionController::tunnelMayRun() const {
  const int code = lastConnectionState_;
  // A stop already sent whose 41 has not come counts too: the tunnel may still be up.
  return isLoadingOrConnected(vpnStatus_) || emergencyBusy_ || stopPending_ ||
         ctx_.get<ProcessValues>().isConnectedToForceVpn() || code == codes::kConnecting ||
         code == codes::kConnected || code == codes::kConnectedWithoutCode;
}

void ConnectionController::stopNow() {
  stopPending_ = true;
  setIsConnectedToForceVpn(ctx_, false);
  ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));
  activeProtocol_.reset();
  ctx_.get<ConnectedInfoController>().stopTimer();
  changeVpnStatusOutSideEvents(ReqStatus::INITIAL, codes::kDisconnected);
  storeStartTime("");
  setIsConnectedNormalVpn(ctx_, false);
  emit connectionChanged();
  startDetached(stopTunnel());
}

QCoro::Task<> ConnectionController::waitForStopped(std::chrono::milliseconds bound) {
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

QCoro::Task<> ConnectionController::stopTunnelAndWait(std::chrono::milliseconds bound) {
  beginGeneration();
  if (!tunnelMayRun()) co_return;
  // Listening before the stop is sent, so that its 41 cannot pass unseen.
  auto stopped = waitForStopped(bound);
  stopNow();
  co_await std::move(stopped);
}

bool ConnectionController::disconnectIfStillActive() {
  if (!isLoadingOrConnected(vpnStatus_)) return false;
  beginGeneration();
  stopNow();
  return true;
}

QCoro::Task<> ConnectionController::stopTunnelAndClearCache(bool keepIdentity) {
  // The stop is decided and sent before anything is cleared: the cleared status would read as
  // "not connected". The clear follows at once, so that nothing of the old account waits for
  // the 41, and a sign-in made meanwhile is not cleared by it.
  beginGeneration();
  if (!tunnelMayRun()) {
    ctx_.get<SharedStore>().clearCache(keepIdentity);
    co_return;
  }
  // Listening before the stop is sent, so that its 41 cannot pass unseen.
  auto stopped = waitForStopped(kStopBound);
  stopNow();
  ctx_.get<SharedStore>().clearCache(keepIdentity);
  co_await std::move(stopped);
}

void ConnectionController::reset() {
  beginGeneration();
  reconnectAfterStop_ = false;
  connectingServiceId_.reset();
  pendingReconnect_ = false;
  vpnStatus_ = ReqStatus::INITIAL;
}

}  // namespace app
