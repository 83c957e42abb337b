// Stopping the tunnel: the connection generation, the one stop routine for every state, the
// confirm's "disconnect if still active", the cancels other controllers ask for, the stop that
// comes before a cleared cache, and the emergency connect, which waits for a stop like any other.
#include <QPointer>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/request_status.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/tunnel_bridge/bounded_json.h"
#include "app/logic/tunnel_bridge/connection_state_wait.h"
#include "app/logic/tunnel_bridge/server_config_reduction.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"

namespace app {

namespace {
namespace codes = state_codes;
}  // namespace

std::uint64_t ConnectionController::beginGeneration() {
  reconnectCall_.cancel();
  reconnectAfterStop_ = false;
  // A newer request replaces the queued one, and a stop, a cancel or a sign-out drops it.
  endQueued(false);
  return ++generation_;
}

std::shared_ptr<QueuedTurn> ConnectionController::queueBehindStop(QueuedStep step) {
  endQueued(false);
  queued_ = {step, std::make_shared<QueuedTurn>()};
  // The Windows program may never report the stop: the step goes on after the bound.
  QPointer<ConnectionController> self(this);
  stopBoundCall_ = ctx_.get<Scheduler>().callAfter(kStopBound, [self] {
    if (self && self->state_ == ConnectionState::stopping) self->endStopping();
  });
  // The stop's 41 as the stream delivers it, should the codes not reach handleConnectionState
  // (before onInit); once they do, the 41 has ended the stop there first.
  stopReportConnection_ =
      connect(&ctx_.get<V2rayChannel>().pressureConnectionStream(),
              &ConnectionStateStream::stateReceived, this, [this](qint64 code) {
                if (code == codes::kDisconnected && state_ == ConnectionState::stopping)
                  endStopping();
              });
  return queued_.turn;
}

void ConnectionController::endQueued(bool granted) {
  stopBoundCall_.cancel();
  disconnect(stopReportConnection_);
  const std::shared_ptr<QueuedTurn> turn = std::exchange(queued_, {}).turn;
  if (!turn || turn->given) return;
  turn->given = true;
  turn->granted = granted;
  // Resumed outside the caller (a state code's delivery, a press): the step runs on its own.
  QMetaObject::invokeMethod(
      this,
      [turn] {
        if (auto waiter = std::exchange(turn->waiter, {})) waiter.resume();
      },
      Qt::QueuedConnection);
}

void ConnectionController::endStopping() {
  const bool connectQueued = queued_.step == QueuedStep::connect;
  // A queued connect goes on as the connect under way; else nothing runs any more.
  state_ = connectQueued ? ConnectionState::connecting : ConnectionState::idle;
  endQueued(true);
}

std::shared_ptr<void> ConnectionController::markUnderWay() {
  ++*underWay_;
  return std::shared_ptr<void>(nullptr, [count = underWay_](void*) { --*count; });
}

void ConnectionController::cancelPending() {
  const ReqStatus shown = vpnStatus();
  beginGeneration();
  // The connect's own steps now end quietly: it ends here as not connected, or it would show as
  // connecting for good.
  if (shown == ReqStatus::LOADING) stopNow();
}

void ConnectionController::cancelForDeviceLimit() {
  const ReqStatus shown = vpnStatus();
  // Always a new generation: a fast-connect search, idle meanwhile, ends with it.
  beginGeneration();
  if (isLoadingOrConnected(shown)) stopNow();
}

QCoro::Task<EmergencyConnectResult> ConnectionController::connectEmergency(std::string configText) {
  using Result = EmergencyConnectResult;
  const std::shared_ptr<void> underWay = markUnderWay();
  const std::uint64_t generation = beginGeneration();
  QPointer<ConnectionController> self(this);
  emergencyGeneration_ = generation;
  ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));
  setIsConnectedToForceVpn(ctx_, true);
  // Downloaded text, read under the bounds for outside text; unreadable, the connect fails at
  // once. Outside text like a server's: only its outbounds, routing and DNS reach the core.
  std::optional<V2rayCoreConfig> config;
  try {
    config = reducedServerConfig({parseBounded(configText), std::nullopt});
  } catch (const std::exception&) {
  }
  if (config && state_ == ConnectionState::stopping) {
    // The Windows program refuses a connect while its stop still runs: the connect is queued
    // behind the stop and goes out after its 41, as every connect does.
    QueuedTurnAwaiter waiting{queueBehindStop(QueuedStep::emergencyConnect)};
    co_await waiting;
    if (!self) co_return Result::overtaken;
  }
  Result result = Result::overtaken;
  // Whether the last look before sending found this connect still wanted: then it went out.
  auto wanted = std::make_shared<bool>(false);
  if (isCurrent(generation)) {
    const StillWanted stillWanted = [self, generation, wanted] {
      *wanted = self && self->isCurrent(generation);
      return *wanted;
    };
    bool failed = !config;
    if (config) {
      try {
        // Coroutine rule: see the README, "Developers".
        std::string label = "VPN";
        auto connect = ctx_.get<V2rayChannel>().toggleV2rayVpn(
            std::move(label), std::move(*config), false, true, std::nullopt, stillWanted);
        co_await std::move(connect);
      } catch (const std::exception&) {
        failed = true;
      }
      if (!self) co_return Result::overtaken;
    }
    if (isCurrent(generation)) result = failed ? Result::failed : Result::sent;
  }
  if (emergencyGeneration_ == generation) {
    emergencyGeneration_ = 0;
    // Overtaken before it was sent (a sign-in, a cancel): no emergency tunnel is being made.
    if (result == Result::overtaken && !*wanted &&
        ctx_.get<ProcessValues>().isConnectedToForceVpn()) {
      setIsConnectedToForceVpn(ctx_, false);
      emit connectionChanged();
    }
  }
  co_return result;
}

bool ConnectionController::tunnelMayRun() const {
  const int code = lastConnectionState_;
  // A stop already sent whose 41 has not come counts too: the tunnel may still be up.
  return isLoadingOrConnected(vpnStatus()) || state_ == ConnectionState::stopping ||
         kind() == ConnectionKind::emergency || code == codes::kConnecting ||
         code == codes::kConnected || code == codes::kConnectedWithoutCode;
}

void ConnectionController::stopNow() {
  setIsConnectedToForceVpn(ctx_, false);
  ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));
  activeProtocol_.reset();
  setVpnStatus(ReqStatus::INITIAL, codes::kDisconnected);
  state_ = ConnectionState::stopping;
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
  if (!isLoadingOrConnected(vpnStatus())) return false;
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
  // A stop still on its way stays one: a later connect waits for its 41.
  if (state_ != ConnectionState::stopping) state_ = ConnectionState::idle;
}

}  // namespace app
