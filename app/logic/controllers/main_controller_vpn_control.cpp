// The connection half of MainController: toggleVpn, the tunnel status and the state codes.
#include <QPointer>
#include <utility>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/exts.h"
#include "app/core/utils/util_services.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/plugin_port/amnezia_channel.h"
#include "app/logic/plugin_port/conf.h"
#include "app/logic/plugin_port/method_call.h"
#include "app/logic/plugin_port/notification_labels.h"
#include "app/logic/plugin_port/v2_config_injector.h"
#include "app/logic/plugin_port/v2ray_channel.h"
#include "app/logic/services/connected_time.h"
#include "app/logic/traffic/traffic_sender.h"
#include "app/logic/ui/ui_services.h"

namespace app {

namespace {

using namespace std::chrono_literals;
namespace codes = state_codes;

constexpr char kFastConnectRoute[] = "/FAST_CONNECT_ROUTE";

// An unset protocol and an unknown one both mean that there is no tunnel to stop.
bool isTunnelProtocol(const std::optional<ProtocolType>& protocol) {
  return protocol && *protocol != ProtocolType::unknown;
}

// FAILED counts as idle, so a toggle after a failed connect starts a new one.
bool isIdle(ReqStatus status) { return status == ReqStatus::FAILED || status == ReqStatus::INITIAL; }

// Gives the state code recorded when a status change comes without one, as when toggleVpn sets
// LOADING and kConnecting is stored.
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

// Applies a status together with its side work. SUCCESS starts the speed monitor and the lookups;
// INITIAL and FAILED undo them and forget the connecting server; LOADING changes only status and
// code. Nothing is announced here, so callers call notifyListeners once their other fields are
// set.
void MainController::changeVpnStatusOutSideEvents(ReqStatus status,
                                                  std::optional<int> v2rayConnectionStates) {
  vpnStatus = status;
  if (status == ReqStatus::SUCCESS) {
    ctx_.get<TrafficSender>().startSpeedMonitor();
    if (!publicIp) startDetached(fetchPublicIp());
    // -2 is the value the idle branch puts back, so the ping starts only while no result has
    // replaced it.
    if (connectedServerPing == -2) startDetached(pingConnectedServer());
  } else if (isIdle(status)) {
    connectingServiceId.reset();
    ctx_.get<TrafficSender>().stopSpeedMonitor();
    publicIp.reset();
    connectedServerPing = -2;
    isPingingConnectedServer = false;
  }
  // An explicit code wins over the derived one: FAILED given with kDisconnected is recorded as
  // kDisconnected, not kFailed.
  lastConnectionState = v2rayConnectionStates.value_or(codeOf(status));
}

// Turns a state code from the tunnel into status, stored flags and timer. lastConnectionState is
// the filter: a code equal to it is treated as a repeat, so every path that writes it also decides
// which report is handled next.
void MainController::handleConnectionState(qint64 wide) {
  // A value outside int becomes 0 instead of being cut down to another code; 4294967298 would
  // otherwise turn into 2.
  const int code = (wide >= INT32_MIN && wide <= INT32_MAX) ? static_cast<int>(wide) : 0;
  // A tunnel reported up with no protocol recorded is put down to v2ray_protocol, so that a later
  // toggle finds something to stop.
  if (!activeProtocol && (code == codes::kConnecting || code == codes::kConnected ||
                          code == codes::kConnectedWithoutCode))
    activeProtocol = ProtocolType::v2ray_protocol;

  if (code == lastConnectionState) {
    // start() records kDisconnected itself after sending the stop, so the tunnel's own report can
    // arrive as a repeat. Without this branch the reconnect waiting for it would be lost.
    if (code == codes::kDisconnected && reconnectAfterStop) {
      reconnectAfterStop = false;
      scheduleReconnect();
    }
    return;
  }

  switch (code) {
    case codes::kConnecting:
      changeVpnStatusOutSideEvents(ReqStatus::LOADING, codes::kConnecting);
      storeStartTime("");
      isTimerRunning = false;
      notifyListeners();
      lastConnectionState = codes::kConnecting;
      break;
    case codes::kDisconnected:
      activeProtocol.reset();
      changeVpnStatusOutSideEvents(ReqStatus::INITIAL, codes::kDisconnected);
      storeStartTime("");
      isTimerRunning = false;
      setIsConnectedNormalVpn(ctx_, isFastConnectMode);
      notifyListeners();
      lastConnectionState = codes::kDisconnected;
      // The flag is cleared before scheduling, so one stop leads to one reconnect.
      if (reconnectAfterStop) {
        reconnectAfterStop = false;
        scheduleReconnect();
      }
      break;
    case codes::kFailed:
      handleFailure();
      break;
    case codes::kConnected:
    case codes::kConnectedWithoutCode:
      // The two connected codes differ and so pass the repeat filter one after the other; this
      // keeps the second from resetting the start time.
      if (vpnStatus == ReqStatus::SUCCESS) break;
      changeVpnStatusOutSideEvents(ReqStatus::SUCCESS, code);
      setIsConnectedNormalVpn(ctx_, true);
      storeStartTime(connectionStartText(ctx_.get<UtilServices>().now()));
      // Guards against a second timer loop beside one that is still running.
      if (!isTimerRunning) {
        isTimerRunning = true;
        startTimerLoop();
      }
      notifyListeners();
      if (isUserLogin(ctx_)) {
        if (selectedVpnService) setSelectedVpnService(ctx_, *selectedVpnService);
        if (selectedProtocol) setSelectedProtocol(ctx_, *selectedProtocol);
      }
      // Comes after the status is SUCCESS, because the toggle it may start reads that status to
      // choose stopping over connecting.
      reconnectToNewSelection();
      break;
    default:
      break;
  }
}

void MainController::reconnectToNewSelection() {
  // Taking the id out makes the comparison happen once per connect. With a connect begun for "a"
  // and "b" selected since, the tunnel is stopped and reconnected; with no id recorded nothing
  // happens.
  const std::optional<std::string> started = std::exchange(connectingServiceId, std::nullopt);
  // A server chosen while the connect was being made: the tunnel now runs to the old one.
  if (started && selectedVpnService && selectedVpnService->id != started)
    startDetached(toggleVpn({.reconnect = true}));
}

void MainController::handleFailure() {
  changeVpnStatusOutSideEvents(ReqStatus::FAILED, codes::kDisconnected);
  storeStartTime("");
  isTimerRunning = false;
  notifyListeners();
  // Written after the status change, which recorded kDisconnected: from now on a repeated kFailed
  // is dropped, while a kDisconnected is handled as new.
  lastConnectionState = codes::kFailed;
}

void MainController::scheduleReconnect() {
  QPointer<MainController> self(this);
  ctx_.get<Scheduler>().callAfter(1s, [self] {
    if (self) startDetached(self->toggleVpn());
  });
}

// Sends the stop and nothing more; status, protocol and timer are the callers' to reset, which
// they do whether or not the call threw.
QCoro::Task<> MainController::stopTunnel() {
  try {
    co_await invokeMethod(conf::channel(ctx_), "stopVpnTunnel");
  } catch (const std::exception&) {
    // No messenger: there is no tunnel to stop either.
  }
}

// One entry for connecting, cancelling and stopping, decided by the current status. LOADING
// cancels, a forced tunnel is replaced, an idle state may be handed to the fastest-server flow,
// and whatever is left goes to start(), which stops when connected and connects otherwise.
QCoro::Task<> MainController::toggleVpn(ToggleVpnArgs args) {
  // The target is fixed now; a later selection does not change it.
  const std::optional<VpnService> target = args.customService ? args.customService
                                                               : selectedVpnService;
  if (!target) co_return;
  // An expired account can still end a tunnel with forceStop, but cannot begin one.
  if (isAccountExpired && !(args.forceStop && isLoadingOrConnected(vpnStatus))) co_return;

  QPointer<MainController> self(this);
  setIsConnectedNormalVpn(ctx_, true);
  ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));
  notifyListeners();

  if (vpnStatus == ReqStatus::LOADING) {
    if (isTunnelProtocol(activeProtocol)) {
      co_await stopTunnel();
      // The controller may have been destroyed during the await, so no member is touched before
      // this test.
      if (!self) co_return;
      activeProtocol.reset();
      isTimerRunning = false;
      vpnStatus = ReqStatus::INITIAL;
      connectingServiceId.reset();
      notifyListeners();
    }
    co_return;
  }

  if (ctx_.get<ProcessValues>().isConnectedToForceVpn()) {
    vpnStatus = ReqStatus::INITIAL;
    // The flag has to be off before toggleVpn is called again, or that call would enter this same
    // branch. With the status back at INITIAL it takes the connecting path.
    setIsConnectedToForceVpn(ctx_, false);
    setIsConnectedNormalVpn(ctx_, true);
    ToggleVpnArgs again = args;
    again.reconnect = true;
    startDetached(toggleVpn(std::move(again)));
    co_return;
  }

  // Applies only to a new connect without a given server. Fastest "1" with balancer "0" opens the
  // fast-connect route, unless isFastServerFirstTime is set; balancer "1" goes to the port; other
  // values fall through to a normal connect.
  if (!args.customService && isIdle(vpnStatus)) {
    const auto& store = ctx_.get<SharedStore>();
    const std::string balancer = store.getIsCurrentConfigBalancerFastest();
    if (!args.isFastServerFirstTime && store.getIsCurrentConfigFastest() == "1" &&
        balancer == "0") {
      if (auto* navigator = ctx_.find<Navigator>()) navigator->toNamed(kFastConnectRoute);
      co_return;
    }
    if (balancer == "1") {
      if (auto* fastConnect = ctx_.find<FastConnectPort>())
        fastConnect->prepareForCheckingConnection(false);
      co_return;
    }
  }

  // Set before start() runs, since the disconnect report that consumes it can arrive while the
  // stop is still being awaited.
  reconnectAfterStop = args.reconnect;
  // A connected status is left as it is, because start() recognises a stop by it.
  if (isIdle(vpnStatus)) {
    changeVpnStatusOutSideEvents(ReqStatus::LOADING);
    connectingServiceId = target->id;
    isTimerRunning = false;
    notifyListeners();
  }
  startDetached(start(*target, args.customService.has_value()));
}

// Takes the server by value, as the detached coroutine can outlive its caller's copy. A successful
// connect sets no status here: SUCCESS arrives through handleConnectionState.
QCoro::Task<> MainController::start(VpnService target, bool custom) {
  QPointer<MainController> self(this);
  if (isTunnelProtocol(activeProtocol) && vpnStatus == ReqStatus::SUCCESS) {
    co_await stopTunnel();
    if (!self) co_return;
    activeProtocol.reset();
    changeVpnStatusOutSideEvents(ReqStatus::INITIAL, codes::kDisconnected);
    isTimerRunning = false;
    setIsConnectedNormalVpn(ctx_, false);
    notifyListeners();
    co_return;
  }
  // Connected without a known protocol leaves nothing to stop, so the status is reset and the
  // connect goes ahead.
  if (!activeProtocol && vpnStatus == ReqStatus::SUCCESS) {
    vpnStatus = ReqStatus::INITIAL;
    notifyListeners();
  }

  const UtilServices& services = ctx_.get<UtilServices>();
  const std::string label = custom ? services.translate("fastestConnection") : getCountryName();
  const ProtocolType protocol = target.protocolType.value_or(ProtocolType::unknown);
  std::optional<std::string> error;
  bool thrown = false;
  try {
    switch (protocol) {
      case ProtocolType::v2ray_protocol: {
        // Recorded before the await, so that a toggle during LOADING knows there is a tunnel to
        // stop.
        activeProtocol = protocol;
        V2rayCoreConfig config = V2ConfigInjector(ctx_).applyStyles(target);
        error = co_await ctx_.get<V2rayChannel>().toggleV2rayVpn(
            label, std::move(config), target.needToSendTrafficUsage.value_or(false), false,
            target.address);
        break;
      }
      case ProtocolType::amneziawg_protocol:
      case ProtocolType::openvpn_protocol: {
        activeProtocol = protocol;
        std::optional<Json> authorization;
        if (target.authorizationString) authorization = target.authorizationString->value();
        error = co_await ctx_.get<AmneziaChannel>().connect(
            protocol, std::move(authorization),
            translateWithArgument(services, "connectedToStr", label), target.address);
        break;
      }
      case ProtocolType::unknown:
        // No road leads anywhere: a failed connect, not a status left at LOADING for good.
        thrown = true;
        break;
    }
  } catch (const std::exception&) {
    thrown = true;
  }
  if (!self) co_return;
  // An exception gives the general message, while a text returned by the channel is shown as it
  // is.
  if (thrown) {
    failConnect(ctx_.get<UtilServices>().translate("connectionFailedMessage"));
  } else if (error) {
    failConnect(*error);
  }
}

// Ends a connect that never came up. Recording kDisconnected means that a kFailed report arriving
// later still counts as new.
void MainController::failConnect(const std::optional<std::string>& errorText) {
  activeProtocol.reset();
  changeVpnStatusOutSideEvents(ReqStatus::FAILED, codes::kDisconnected);
  isTimerRunning = false;
  notifyListeners();
  if (auto* feedback = ctx_.find<Feedback>()) feedback->showError(errorText);
}

}  // namespace app
