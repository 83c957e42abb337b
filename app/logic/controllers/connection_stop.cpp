// Stopping the tunnel: the connection generation, the one stop routine for every state, the
// confirm's "disconnect if still active", the cancels other controllers ask for, the stop that
// comes before a cleared cache, and the emergency connect, which waits for a stop like any other.
#include <QPointer>
#include <functional>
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
  return ++generation_;
}

std::shared_ptr<QueuedTurn> ConnectionController::queueBehindStop() {
  endQueued(false);
  queuedTurn_ = std::make_shared<QueuedTurn>();
  queuedGeneration_ = generation_;
  // The Windows program may never report the stop: the step fails after the bound.
  QPointer<ConnectionController> self(this);
  stopBoundCall_ = ctx_.get<Scheduler>().callAfter(kStopBound, [self] {
    if (self) self->dispatch(ConnectionEvent::stopBoundPassed);
  });
  // The stop's report as the stream delivers it, should the codes not reach
  // handleConnectionState yet (before onInit).
  if (!initialised_)
    stopReportConnection_ =
        connect(&ctx_.get<V2rayChannel>().pressureConnectionStream(),
                &ConnectionStateStream::stateReceived, this, [this](qint64 code) {
                  if (code == codes::kDisconnected) handleConnectionState(code);
                });
  return queuedTurn_;
}

void ConnectionController::endQueued(bool granted, bool failed) {
  stopBoundCall_.cancel();
  disconnect(stopReportConnection_);
  const std::shared_ptr<QueuedTurn> turn = std::exchange(queuedTurn_, nullptr);
  if (!turn || turn->given) return;
  turn->given = true;
  turn->granted = granted;
  turn->failed = failed;
  // Resumed outside the caller (a state code's delivery, a press): the step runs on its own.
  QMetaObject::invokeMethod(
      this,
      [turn] {
        if (auto waiter = std::exchange(turn->waiter, {})) waiter.resume();
      },
      Qt::QueuedConnection);
}

std::shared_ptr<void> ConnectionController::markUnderWay() {
  ++*underWay_;
  return std::shared_ptr<void>(nullptr, [count = underWay_](void*) { --*count; });
}

void ConnectionController::cancelPending() {
  beginGeneration();
  // The connect's own steps now end quietly: it ends here as not connected, or it would show as
  // connecting for good.
  dispatch(ConnectionEvent::cancel);
}

void ConnectionController::cancelForDeviceLimit() {
  // Always a new generation: a fast-connect search, idle meanwhile, ends with it.
  beginGeneration();
  dispatch(ConnectionEvent::stop);
}

QCoro::Task<EmergencyConnectResult> ConnectionController::connectEmergency(std::string configText) {
  using Result = EmergencyConnectResult;
  const std::shared_ptr<void> underWay = markUnderWay();
  const std::uint64_t generation = beginGeneration();
  QPointer<ConnectionController> self(this);
  ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));
  const ConnectionStep step = dispatch(ConnectionEvent::emergencyPress);
  if (step.effects.sendStop) co_return Result::overtaken;
  std::shared_ptr<QueuedTurn> turn;
  if (step.next.queued == QueuedStep::emergencyConnect) {
    // The Windows program refuses a connect while its stop still runs: the connect is queued
    // behind the stop and goes out after its report, as every connect does.
    turn = queueBehindStop();
  } else if (!step.effects.startConnect) {
    co_return Result::overtaken;
  }
  setIsConnectedToForceVpn(ctx_, true);
  if (step.effects.startConnect) {
    lastConnectionState_ = codes::kConnecting;
    emit connecting();
  }
  emit connectionChanged();
  if (turn) {
    QueuedTurnAwaiter waiting{turn};
    co_await waiting;
    if (!self) co_return Result::overtaken;
    if (turn->failed) co_return Result::failed;
    if (!turn->granted || !isCurrent(generation)) co_return Result::overtaken;
  }
  // Downloaded text, read under the bounds for outside text; unreadable, the connect fails at
  // once. Outside text like a server's: only its outbounds, routing and DNS reach the core.
  std::optional<V2rayCoreConfig> config;
  try {
    config = reducedServerConfig({parseBounded(configText), std::nullopt});
  } catch (const std::exception&) {
  }
  bool failed = !config;
  if (config) {
    const StillWanted stillWanted = [self, generation] {
      return self && self->isCurrent(generation);
    };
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
  // Stopped or overtaken meanwhile: whatever stopped it has ended it.
  if (!isCurrent(generation)) co_return Result::overtaken;
  if (failed) {
    // The emergency press tells the user itself.
    failConnect(std::nullopt);
    co_return Result::failed;
  }
  co_return Result::sent;
}

void ConnectionController::sendStop() {
  setIsConnectedToForceVpn(ctx_, false);
  ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));
  activeProtocol_.reset();
  setVpnStatus(ReqStatus::INITIAL, codes::kDisconnected);
  storeStartTime("");
  setIsConnectedNormalVpn(ctx_, false);
  emit connectionChanged();
  startDetached(stopTunnel());
}

QCoro::Task<> ConnectionController::waitForStopped(std::chrono::milliseconds bound) {
  return waitForAnnouncement(
      [this](QObject& guard, std::function<void()> fire) {
        connect(this, &ConnectionController::stopEnded, &guard, std::move(fire));
      },
      ctx_.get<Scheduler>(), bound);
}

QCoro::Task<> ConnectionController::stopTunnelAndWait(std::chrono::milliseconds bound) {
  beginGeneration();
  if (!tunnelMayRun(phase_)) co_return;
  // Listening before the stop is sent, so that its report cannot pass unseen.
  auto stopped = waitForStopped(bound);
  dispatch(ConnectionEvent::stop);
  co_await std::move(stopped);
}

bool ConnectionController::disconnectIfStillActive() {
  if (!isLoadingOrConnected(vpnStatus())) return false;
  beginGeneration();
  dispatch(ConnectionEvent::stop);
  return true;
}

QCoro::Task<> ConnectionController::stopTunnelAndClearCache(bool keepIdentity) {
  // The stop is decided and sent before anything is cleared: the cleared status would read as
  // "not connected". The clear follows at once, so that nothing of the old account waits for
  // the report, and a sign-in made meanwhile is not cleared by it.
  beginGeneration();
  if (!tunnelMayRun(phase_)) {
    ctx_.get<SharedStore>().clearCache(keepIdentity);
    co_return;
  }
  // Listening before the stop is sent, so that its report cannot pass unseen.
  auto stopped = waitForStopped(kStopBound);
  dispatch(ConnectionEvent::stop);
  ctx_.get<SharedStore>().clearCache(keepIdentity);
  co_await std::move(stopped);
}

void ConnectionController::reset() {
  beginGeneration();
  reconnectAfterStop_ = false;
  connectingServiceId_.reset();
  remakeWhenUp_ = false;
  pendingReconnect_ = false;
  // A stop still on its way stays one: a later connect waits for its report.
  dispatch(ConnectionEvent::cleared);
}

}  // namespace app
