// Stopping the tunnel: the connection generation, the one stop routine for every state, the
// confirm's "disconnect if still active", and the stop that comes before a cleared cache.
#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/request_status.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/connected_info_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/emergency_connect_controller.h"
#include "app/logic/plugin_port/connection_state_wait.h"
#include "app/logic/plugin_port/v2ray_channel.h"

namespace app {

namespace {
namespace codes = state_codes;
}  // namespace

std::uint64_t ConnectionController::beginGeneration() {
  reconnectCall_.cancel();
  reconnectAfterStop_ = false;
  return ++generation_;
}

std::uint64_t ConnectionController::beginEmergencyTunnel() {
  const std::uint64_t generation = beginGeneration();
  stopPending_ = false;
  return generation;
}

bool ConnectionController::emergencyBusy() const {
  const auto* emergency = ctx_.find<EmergencyConnectController>();
  return emergency && emergency->busy();
}

bool ConnectionController::tunnelMayRun() const {
  const int code = lastConnectionState_;
  // A stop already sent whose 41 has not come counts too: the tunnel may still be up.
  return isLoadingOrConnected(vpnStatus_) || emergencyBusy() || stopPending_ ||
         ctx_.get<ProcessValues>().isConnectedToForceVpn() || code == codes::kConnecting ||
         code == codes::kConnected || code == codes::kConnectedWithoutCode;
}

void ConnectionController::stopNow() {
  stopPending_ = true;
  setIsConnectedToForceVpn(ctx_, false);
  ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));
  activeProtocol_.reset();
  ctx_.get<ConnectedInfoController>().stopTimer();
  setVpnStatus(ReqStatus::INITIAL, codes::kDisconnected);
  storeStartTime("");
  setIsConnectedNormalVpn(ctx_, false);
  emit connectionChanged();
  startDetached(stopTunnel());
}

QCoro::Task<> ConnectionController::waitForStopped(std::chrono::milliseconds bound) {
  return waitForStateCode(ctx_.get<V2rayChannel>().pressureConnectionStream(),
                          ctx_.get<Scheduler>(), codes::kDisconnected, bound);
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
