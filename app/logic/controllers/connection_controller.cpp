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

bool isTunnelProtocol(const std::optional<ProtocolType>& protocol) {
  return protocol && *protocol != ProtocolType::unknown;
}

bool isIdle(ReqStatus status) {
  return status == ReqStatus::FAILED || status == ReqStatus::INITIAL;
}

ConnectionState stateOf(ReqStatus status) {
  switch (status) {
    case ReqStatus::INITIAL:
      return ConnectionState::idle;
    case ReqStatus::LOADING:
      return ConnectionState::connecting;
    case ReqStatus::SUCCESS:
      return ConnectionState::connected;
    case ReqStatus::FAILED:
      return ConnectionState::failed;
  }
  return ConnectionState::idle;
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
  switch (state_) {
    case ConnectionState::idle:
      return ReqStatus::INITIAL;
    case ConnectionState::connecting:
      return ReqStatus::LOADING;
    case ConnectionState::connected:
      return ReqStatus::SUCCESS;
    case ConnectionState::failed:
      return ReqStatus::FAILED;
    case ConnectionState::stopping:
      return queued_.step == QueuedStep::connect ? ReqStatus::LOADING : ReqStatus::INITIAL;
  }
  return ReqStatus::INITIAL;
}

ConnectionKind ConnectionController::kind() const {
  return emergencyBusy() || ctx_.get<ProcessValues>().isConnectedToForceVpn()
             ? ConnectionKind::emergency
             : ConnectionKind::normal;
}

void ConnectionController::setVpnStatus(ReqStatus status, std::optional<int> stateCode) {
  state_ = stateOf(status);
  if (status == ReqStatus::SUCCESS) {
    ctx_.get<TrafficSender>().startSpeedMonitor();
  } else if (isIdle(status)) {
    connectingServiceId_.reset();
    ctx_.get<TrafficSender>().stopSpeedMonitor();
    emit tunnelGone();
  }
  lastConnectionState_ = stateCode.value_or(codeOf(status));
}

void ConnectionController::handleConnectionState(qint64 wide) {
  const int code = (wide >= INT32_MIN && wide <= INT32_MAX) ? static_cast<int>(wide) : 0;
  if (state_ == ConnectionState::stopping) {
    // The user stopped: what the abandoned connect still reports changes nothing; the stop's 41
    // ends the wait.
    if (code == codes::kDisconnected) {
      const bool connectQueued = queued_.step == QueuedStep::connect;
      endStopping();
      // The connect queued behind the stop goes out now: this 41 ends the old tunnel, not the
      // new one.
      if (connectQueued) return;
    } else if (code == codes::kConnecting || code == codes::kConnected ||
               code == codes::kConnectedWithoutCode || code == codes::kFailed ||
               code == codes::kAdapterFailed) {
      return;
    }
  }
  if (!activeProtocol_ && (code == codes::kConnecting || code == codes::kConnected ||
                           code == codes::kConnectedWithoutCode))
    activeProtocol_ = ProtocolType::v2ray_protocol;

  if (code == lastConnectionState_) {
    if (code == codes::kDisconnected && reconnectAfterStop_) {
      reconnectAfterStop_ = false;
      scheduleReconnect();
    }
    return;
  }

  switch (code) {
    case codes::kConnecting:
      setVpnStatus(ReqStatus::LOADING, codes::kConnecting);
      storeStartTime("");
      emit connecting();
      emit connectionChanged();
      lastConnectionState_ = codes::kConnecting;
      break;
    case codes::kDisconnected:
      activeProtocol_.reset();
      setVpnStatus(ReqStatus::INITIAL, codes::kDisconnected);
      storeStartTime("");
      setIsConnectedNormalVpn(ctx_, isFastConnectMode_);
      emit connectionChanged();
      lastConnectionState_ = codes::kDisconnected;
      if (reconnectAfterStop_) {
        reconnectAfterStop_ = false;
        scheduleReconnect();
      }
      break;
    case codes::kFailed:
    case codes::kAdapterFailed: {
      // A connect under way that the tunnel reports as failed tells the user so, like one the
      // tunnel refused at once; a tunnel that was already up and then failed does not.
      const bool connecting = vpnStatus() == ReqStatus::LOADING;
      handleFailure();
      const char* text =
          code == codes::kAdapterFailed ? "tunnelAdapterNotCreated" : "connectionFailedMessage";
      if (connecting)
        if (auto* feedback = ctx_.find<Feedback>())
          feedback->showError(ctx_.get<UtilServices>().translate(text));
      break;
    }
    case codes::kConnected:
    case codes::kConnectedWithoutCode:
      if (state_ == ConnectionState::connected) break;
      setVpnStatus(ReqStatus::SUCCESS, code);
      // The connection that came up answers the failed connects before it: their toasts go.
      if (auto* feedback = ctx_.find<Feedback>()) feedback->dismissErrors();
      setIsConnectedNormalVpn(ctx_, true);
      storeStartTime(connectionStartText(ctx_.get<Scheduler>().now()));
      emit tunnelUp();
      emit connectionChanged();
      reconnectToNewSelection();
      break;
    default:
      break;
  }
}

void ConnectionController::reconnectToNewSelection() {
  const std::optional<std::string> started = std::exchange(connectingServiceId_, std::nullopt);
  // A server chosen while the connect was being made: the tunnel now runs to the old one.
  const auto& selected = ctx_.get<SelectedServer>().service();
  if (started && selected && selected->id != started) startDetached(toggleVpn({.reconnect = true}));
}

void ConnectionController::handleFailure() {
  setVpnStatus(ReqStatus::FAILED, codes::kDisconnected);
  storeStartTime("");
  emit connectionChanged();
  lastConnectionState_ = codes::kFailed;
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
  try {
    // Coroutine rule: see the README, "Developers".
    auto stopping = invokeMethod(conf::channel(ctx_), messaging::tunnel_contract::kStopVpnTunnel);
    co_await std::move(stopping);
  } catch (const std::exception&) {
    // No messenger: there is no tunnel to stop either.
  }
}

QCoro::Task<> ConnectionController::toggleVpn(ToggleVpnArgs args) {
  // The target is fixed now; a later selection does not change it.
  const std::optional<VpnService> target =
      args.customService ? args.customService : ctx_.get<SelectedServer>().service();
  if (!target) co_return;
  if (accountExpired_) co_return;

  // Whatever was under way, queued or scheduled (a reconnect, a connect still preparing) ends
  // here.
  const ReqStatus shown = vpnStatus();
  const std::uint64_t generation = beginGeneration();
  setIsConnectedNormalVpn(ctx_, true);
  ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));

  if (shown == ReqStatus::LOADING) {
    stopNow();
    co_return;
  }

  if (kind() == ConnectionKind::emergency) {
    // The emergency tunnel is up or still being made: it is stopped first, and this connect
    // goes out after the stop's 41.
    stopNow();
    setIsConnectedNormalVpn(ctx_, true);
  }

  if (!args.customService && isIdle(vpnStatus())) {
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

  reconnectAfterStop_ = args.reconnect;
  if (state_ == ConnectionState::connected) {
    if (isTunnelProtocol(activeProtocol_)) {
      // Connected: this press stops; with `reconnect`, the stop's 41 schedules the connect.
      stopNow();
      co_return;
    }
    state_ = ConnectionState::idle;
  }
  std::shared_ptr<QueuedTurn> turn;
  if (state_ == ConnectionState::stopping) {
    // A stop is still on its way: the Windows program would refuse a connect now. The connect
    // waits as the next step, shown as connecting.
    turn = queueBehindStop(QueuedStep::connect);
    lastConnectionState_ = codes::kConnecting;
    connectingServiceId_ = target->id;
    emit connecting();
  } else if (isIdle(vpnStatus())) {
    setVpnStatus(ReqStatus::LOADING);
    connectingServiceId_ = target->id;
    emit connecting();
  }
  emit connectionChanged();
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
  activeProtocol_.reset();
  setVpnStatus(ReqStatus::FAILED, codes::kDisconnected);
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
  // No tunnel of an earlier run survives on Windows, so nothing is resumed here.
  storeStartTime("");
}

void ConnectionController::onClose() { disconnect(lifecycleConnection_); }

void ConnectionController::didChangeAppLifecycleState(AppLifecycleState state) {
  if (state == AppLifecycleState::resumed) emit resumed();
}

void ConnectionController::storeStartTime(const std::string& text) {
  ctx_.get<SharedStore>().setVpnStartTime(text);
}

}  // namespace app
