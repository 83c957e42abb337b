// The connect half of ConnectionController: toggleVpn, the tunnel status and the state codes.
#include "app/logic/controllers/connection_controller.h"

#include <QPointer>
#include <utility>

#include "app/core/constant/enums.h"
#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/util_services.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/protocol_connect.h"
#include "app/logic/controllers/selected_server.h"
#include "app/logic/services/connected_time.h"
#include "app/logic/traffic/traffic_sender.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "app/logic/ui/ui_services.h"
#include "messaging/tunnel_contract.h"

namespace app {

namespace {

using namespace std::chrono_literals;
namespace codes = state_codes;

constexpr char kFastConnectRoute[] = "/FAST_CONNECT_ROUTE";

bool isIdle(ReqStatus status) {
  return status == ReqStatus::FAILED || status == ReqStatus::INITIAL;
}

int codeOf(ReqStatus status) {
  switch (status) {
    case ReqStatus::INITIAL:
      return codes::kDisconnected;
    case ReqStatus::LOADING:
      return codes::kConnecting;
    case ReqStatus::SUCCESS:
      return codes::kConnectedWithoutCode;
    case ReqStatus::FAILED:
      return codes::kFailed;
  }
  return codes::kNone;
}

}  // namespace

ReqStatus ConnectionController::vpnStatus() const {
  switch (phase_.state) {
    case ConnectionState::idle:
      return ReqStatus::INITIAL;
    case ConnectionState::connecting:
      return ReqStatus::LOADING;
    case ConnectionState::connected:
      return ReqStatus::SUCCESS;
    case ConnectionState::failed:
      return ReqStatus::FAILED;
    case ConnectionState::stopping:
      return showsConnecting(phase_) ? ReqStatus::LOADING : ReqStatus::INITIAL;
  }
  return ReqStatus::INITIAL;
}

ConnectionKind ConnectionController::kind() const {
  const bool makingOrUp =
      phase_.state == ConnectionState::connecting || phase_.state == ConnectionState::connected;
  return (makingOrUp && phase_.kind == ConnectionKind::emergency) ||
                 ctx_.get<ProcessValues>().isConnectedToForceVpn()
             ? ConnectionKind::emergency
             : ConnectionKind::normal;
}

ConnectionStep ConnectionController::dispatch(ConnectionEvent event) {
  // A queued step whose generation has passed is no longer wanted: it is dropped before
  // anything else, so that the stop's end never grants it.
  const bool mayGrant =
      event == ConnectionEvent::reportedDisconnected || event == ConnectionEvent::stopUnsent;
  if (mayGrant && phase_.state == ConnectionState::stopping && phase_.queued != QueuedStep::none &&
      !isCurrent(queuedGeneration_))
    dispatch(ConnectionEvent::cancel);
  const ConnectionKind unrequested = ctx_.get<ProcessValues>().isConnectedToForceVpn()
                                         ? ConnectionKind::emergency
                                         : ConnectionKind::normal;
  const ConnectionPhase from = phase_;
  const ConnectionStep step = connectionTransition(from, event, unrequested);
  const QueuedStep wasQueued = phase_.queued;
  phase_ = step.next;
  // An emergency connect that will not go out leaves no emergency tunnel marked as made.
  if (wasQueued == QueuedStep::emergencyConnect && !step.effects.grantQueued &&
      phase_.queued != QueuedStep::emergencyConnect)
    setIsConnectedToForceVpn(ctx_, false);
  // Nor does a connect that will not go out leave the normal connection wanted.
  if (wasQueued == QueuedStep::connect && !step.effects.grantQueued &&
      phase_.queued != QueuedStep::connect)
    setIsConnectedNormalVpn(ctx_, isFastConnectMode_);
  if (step.effects.grantQueued) {
    endQueued(true);
  } else if (step.effects.failQueued) {
    // The stop never reported: the Windows program would refuse the step now. A connect is told
    // as failed here; the emergency press tells its own failure.
    endQueued(false, true);
    lastConnectionState_ = codes::kDisconnected;
    connectingServiceId_.reset();
    emit connectionChanged();
    if (wasQueued == QueuedStep::connect)
      if (auto* feedback = ctx_.find<Feedback>())
        feedback->showError(ctx_.get<UtilServices>().translate("connectionFailedMessage"));
  } else if (step.effects.dropQueued ||
             (wasQueued != QueuedStep::none && phase_.queued == QueuedStep::none)) {
    endQueued(false);
  }
  if (step.effects.sendStop) sendStop();
  if (from.state == ConnectionState::stopping && phase_.state != ConnectionState::stopping)
    emit stopEnded();
  return step;
}

void ConnectionController::setVpnStatus(ReqStatus status, std::optional<int> stateCode) {
  if (status == ReqStatus::SUCCESS) {
    ctx_.get<TrafficSender>().startSpeedMonitor();
  } else if (isIdle(status)) {
    connectingServiceId_.reset();
    remakeWhenUp_ = false;
    ctx_.get<TrafficSender>().stopSpeedMonitor();
    emit tunnelGone();
  }
  lastConnectionState_ = stateCode.value_or(codeOf(status));
}

void ConnectionController::handleConnectionState(qint64 wide) {
  const int code = (wide >= INT32_MIN && wide <= INT32_MAX) ? static_cast<int>(wide) : 0;
  std::optional<ConnectionEvent> event;
  switch (code) {
    case codes::kConnecting:
      event = ConnectionEvent::reportedConnecting;
      break;
    case codes::kConnected:
    case codes::kConnectedWithoutCode:
      event = ConnectionEvent::reportedConnected;
      break;
    case codes::kFailed:
    case codes::kAdapterFailed:
      event = ConnectionEvent::reportedFailed;
      break;
    case codes::kDisconnected:
      event = ConnectionEvent::reportedDisconnected;
      break;
    default:
      // Any other code changes nothing.
      return;
  }
  const ConnectionPhase from = phase_;
  const ConnectionStep step = dispatch(*event);
  showReport(from, step, code);
}

void ConnectionController::showReport(const ConnectionPhase& from, const ConnectionStep& step,
                                      int code) {
  const ConnectionPhase& to = step.next;
  if (step.effects.ignored) {
    if (code == codes::kDisconnected && to.state == ConnectionState::idle) showNothingRuns();
    return;
  }
  if (!activeProtocol_ && (code == codes::kConnecting || code == codes::kConnected ||
                           code == codes::kConnectedWithoutCode))
    activeProtocol_ = ProtocolType::v2ray_protocol;
  if (from.state == ConnectionState::stopping) {
    // The stop has ended. A queued connect goes out now and shows as connecting; this report
    // ends the old tunnel, not the new one.
    if (step.effects.grantQueued) {
      lastConnectionState_ = codes::kConnecting;
      if (to.kind == ConnectionKind::emergency) emit connecting();
      emit connectionChanged();
      return;
    }
    showNothingRuns();
    return;
  }
  switch (to.state) {
    case ConnectionState::connecting:
      setVpnStatus(ReqStatus::LOADING, codes::kConnecting);
      storeStartTime("");
      emit connecting();
      emit connectionChanged();
      break;
    case ConnectionState::idle:
      showDisconnected();
      break;
    case ConnectionState::failed: {
      std::optional<std::string> text;
      if (step.effects.tellFailure)
        text = ctx_.get<UtilServices>().translate(
            code == codes::kAdapterFailed ? "tunnelAdapterNotCreated" : "connectionFailedMessage");
      showFailed(from, std::move(text), code);
      break;
    }
    case ConnectionState::connected:
      showConnected(code);
      break;
    case ConnectionState::stopping:
      break;
  }
}

void ConnectionController::showNothingRuns() {
  if (lastConnectionState_ != codes::kDisconnected) {
    // Not shown as disconnected yet: the first report since start, or a stop whose queued
    // connect had shown as connecting.
    showDisconnected();
  } else if (reconnectAfterStop_) {
    // Shown already: the report still brings the reconnect a stop asked for.
    reconnectAfterStop_ = false;
    scheduleReconnect();
  }
}

void ConnectionController::showConnected(int code) {
  setVpnStatus(ReqStatus::SUCCESS, code);
  // The connection that came up answers the failed connects before it: their toasts go.
  if (auto* feedback = ctx_.find<Feedback>()) feedback->dismissErrors();
  setIsConnectedNormalVpn(ctx_, true);
  storeStartTime(connectionStartText(ctx_.get<Scheduler>().now()));
  emit tunnelUp();
  emit connectionChanged();
  reconnectToNewSelection();
}

void ConnectionController::showDisconnected() {
  const bool emergencyGone = phase_.kind == ConnectionKind::emergency;
  activeProtocol_.reset();
  setVpnStatus(ReqStatus::INITIAL, codes::kDisconnected);
  storeStartTime("");
  setIsConnectedNormalVpn(ctx_, isFastConnectMode_);
  if (emergencyGone) setIsConnectedToForceVpn(ctx_, false);
  emit connectionChanged();
  if (reconnectAfterStop_) {
    reconnectAfterStop_ = false;
    scheduleReconnect();
  }
}

void ConnectionController::showFailed(const ConnectionPhase& from,
                                      std::optional<std::string> errorText, int code) {
  setVpnStatus(ReqStatus::FAILED, codes::kDisconnected);
  storeStartTime("");
  forgetFailedConnect(from);
  emit connectionChanged();
  lastConnectionState_ = code;
  if (errorText)
    if (auto* feedback = ctx_.find<Feedback>()) feedback->showError(errorText);
}

void ConnectionController::forgetFailedConnect(const ConnectionPhase& from) {
  if (from.state != ConnectionState::connecting) return;
  if (from.kind == ConnectionKind::emergency) {
    setIsConnectedToForceVpn(ctx_, false);
  } else {
    setIsConnectedNormalVpn(ctx_, isFastConnectMode_);
  }
}

void ConnectionController::reconnectToNewSelection() {
  const std::optional<std::string> started = std::exchange(connectingServiceId_, std::nullopt);
  const bool remake = std::exchange(remakeWhenUp_, false);
  // A server chosen while the connect was being made, or its configuration refreshed: the
  // tunnel now runs to the old one.
  const auto& selected = ctx_.get<SelectedServer>().service();
  if (started && selected && (selected->id != started || remake))
    startDetached(toggleVpn({.reconnect = true}));
}

void ConnectionController::scheduleReconnect() {
  QPointer<ConnectionController> self(this);
  const std::uint64_t generation = generation_;
  reconnectCall_.cancel();
  // Anything the user does meanwhile begins a new generation and cancels this call.
  reconnectCall_ = ctx_.get<Scheduler>().callAfter(1s, [self, generation] {
    if (self && self->isCurrent(generation)) startDetached(self->toggleVpn());
  });
}

QCoro::Task<> ConnectionController::stopTunnel() {
  QPointer<ConnectionController> self(this);
  bool unsent = false;
  try {
    // Coroutine rule: see the README, "Developers".
    auto stopping = invokeMethod(conf::channel(ctx_), messaging::tunnel_contract::kStopVpnTunnel);
    co_await std::move(stopping);
  } catch (const std::exception&) {
    // No messenger, or the stop refused: no report will end it.
    unsent = true;
  }
  if (!unsent && self) dispatch(ConnectionEvent::stopAnswered);
  if (unsent && self) {
    const ConnectionPhase from = phase_;
    const ConnectionStep step = dispatch(ConnectionEvent::stopUnsent);
    if (!step.effects.ignored) showReport(from, step, codes::kDisconnected);
  }
}

QCoro::Task<> ConnectionController::toggleVpn(ToggleVpnArgs args) {
  // The target is fixed now; a later selection does not change it.
  const std::optional<VpnService> target =
      args.customService ? args.customService : ctx_.get<SelectedServer>().service();
  if (!target) co_return;
  if (accountExpired_) co_return;

  // Whatever was under way or scheduled (a reconnect, a connect still preparing) ends here.
  const std::uint64_t generation = beginGeneration();
  setIsConnectedNormalVpn(ctx_, true);
  ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));

  if (!args.customService && isIdle(vpnStatus()) && kind() == ConnectionKind::normal) {
    const auto& store = ctx_.get<SharedStore>();
    const std::string balancer = store.getIsCurrentConfigBalancerFastest();
    if (!args.isFastServerFirstTime && store.getIsCurrentConfigFastest() == "1" &&
        balancer == "0") {
      emit connectionChanged();
      if (auto* navigator = ctx_.find<Navigator>()) navigator->toNamed(kFastConnectRoute);
      co_return;
    }
    if (balancer == "1") {
      emit connectionChanged();
      emit fastConnectWanted(false);
      co_return;
    }
  }

  const ConnectionPhase from = phase_;
  const ConnectionStep step = dispatch(ConnectionEvent::connectPress);
  // Connected: this press stops; with `reconnect`, the stop's report schedules the connect.
  if (step.effects.sendStop && from.state == ConnectionState::connected &&
      from.kind == ConnectionKind::normal)
    reconnectAfterStop_ = args.reconnect;
  if (step.effects.sendStop) setIsConnectedNormalVpn(ctx_, step.next.queued != QueuedStep::none);
  std::shared_ptr<QueuedTurn> turn;
  if (step.next.queued == QueuedStep::connect) {
    // A stop is still on its way: the Windows program would refuse a connect now. The connect
    // waits as the next step, shown as connecting.
    turn = queueBehindStop();
    lastConnectionState_ = codes::kConnecting;
    connectingServiceId_ = target->id;
    emit connecting();
  } else if (step.effects.startConnect) {
    reconnectAfterStop_ = args.reconnect;
    setVpnStatus(ReqStatus::LOADING);
    connectingServiceId_ = target->id;
    emit connecting();
  }
  emit connectionChanged();
  if (turn || step.effects.startConnect)
    startDetached(start(*target, args.customService.has_value(), generation, std::move(turn)));
}

QCoro::Task<> ConnectionController::pressConnectButton() {
  if (accountExpired_) {
    // An expired account connects nowhere; a tunnel being made or up may still be stopped.
    disconnectIfStillActive();
    co_return;
  }
  auto toggle = toggleVpn();
  co_await std::move(toggle);
}

void ConnectionController::setFastConnectMode(bool on) { isFastConnectMode_ = on; }

void ConnectionController::selectedServerWithdrawn() {
  if (phase_.kind != ConnectionKind::normal) return;
  if (phase_.state != ConnectionState::connecting && phase_.state != ConnectionState::connected)
    return;
  beginGeneration();
  dispatch(ConnectionEvent::stop);
}

void ConnectionController::selectionChanged() {
  if (vpnStatus() == ReqStatus::SUCCESS) {
    isFastConnectMode_ = false;
    startDetached(toggleVpn({.reconnect = true}));
  } else if (vpnStatus() == ReqStatus::LOADING) {
    // The connect under way is remade for this server once it succeeds.
    isFastConnectMode_ = false;
  }
}

void ConnectionController::reconnectForRefreshedServer(bool reconnectIfPossible) {
  if (vpnStatus() == ReqStatus::SUCCESS && reconnectIfPossible) {
    pendingReconnect_ = false;
    startDetached(toggleVpn({.reconnect = true}));
  } else {
    pendingReconnect_ = true;
    // The connect under way carries the old configuration: it is remade once it is up.
    if (phase_.state == ConnectionState::connecting && phase_.kind == ConnectionKind::normal &&
        connectingServiceId_)
      remakeWhenUp_ = true;
  }
}

QCoro::Task<> ConnectionController::start(VpnService target, bool custom, std::uint64_t generation,
                                          std::shared_ptr<QueuedTurn> turn) {
  const std::shared_ptr<void> underWay = markUnderWay();
  QPointer<ConnectionController> self(this);
  // Asked of the bridges right before the envelope goes out: a stop, a cancel or a sign-out
  // made meanwhile means it is not sent at all.
  const StillWanted stillWanted = [self, generation] {
    return self && self->isCurrent(generation);
  };
  if (turn) {
    // Queued behind a stop: its 41, and what the stopped connect still reports, belong to that
    // tunnel, not to this connect. The connect goes out once the stop has ended.
    QueuedTurnAwaiter waiting{std::move(turn)};
    const bool granted = co_await waiting;
    if (!self || !granted || !isCurrent(generation)) co_return;
  }
  std::string label = custom ? ctx_.get<UtilServices>().translate("fastestConnection")
                             : countryLabelOf(ctx_, ctx_.get<SelectedServer>().service());
  if (target.protocolType && *target.protocolType != ProtocolType::unknown)
    activeProtocol_ = target.protocolType;
  std::optional<std::string> error;
  bool thrown = false;
  try {
    // An unknown protocol has no bridge: a failed connect, not a status left at
    // LOADING for good.
    auto connect = connectByProtocol(ctx_, std::move(target), std::move(label), stillWanted);
    error = co_await std::move(connect);
  } catch (const std::exception&) {
    thrown = true;
  }
  // A connect that was stopped, cancelled or overtaken meanwhile reports nothing.
  if (!self || !isCurrent(generation)) co_return;
  if (thrown) {
    failConnect(ctx_.get<UtilServices>().translate("connectionFailedMessage"));
  } else if (error) {
    failConnect(*error);
  }
}

void ConnectionController::failConnect(const std::optional<std::string>& errorText) {
  const ConnectionPhase from = phase_;
  const ConnectionStep step = dispatch(ConnectionEvent::connectRefused);
  if (step.effects.ignored) return;
  activeProtocol_.reset();
  setVpnStatus(ReqStatus::FAILED, codes::kDisconnected);
  forgetFailedConnect(from);
  emit connectionChanged();
  if (auto* feedback = ctx_.find<Feedback>()) feedback->showError(errorText);
}

ConnectionController::ConnectionController(Context& ctx) : ctx_(ctx) {}

ConnectionController::~ConnectionController() = default;

void ConnectionController::onInit() {
  if (initialised_) return;
  initialised_ = true;
  auto& lifecycle = ctx_.get<AppLifecycle>();
  lifecycleConnection_ = connect(&lifecycle, &AppLifecycle::stateChanged, this,
                                 &ConnectionController::didChangeAppLifecycleState);
  connect(&ctx_.get<V2rayChannel>().pressureConnectionStream(),
          &ConnectionStateStream::stateReceived, this,
          &ConnectionController::handleConnectionState);
  // No tunnel of an earlier run survives on Windows, so nothing is resumed here, and neither
  // connection is wanted or up: the emergency button is offered as at a first start.
  storeStartTime("");
  setIsConnectedNormalVpn(ctx_, false);
  setIsConnectedToForceVpn(ctx_, false);
}

void ConnectionController::onClose() { disconnect(lifecycleConnection_); }

void ConnectionController::didChangeAppLifecycleState(AppLifecycleState state) {
  if (state == AppLifecycleState::resumed) emit resumed();
}

void ConnectionController::storeStartTime(const std::string& text) {
  ctx_.get<SharedStore>().setVpnStartTime(text);
}

}  // namespace app
