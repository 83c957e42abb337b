#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/constant/enums.h"
#include "app/data/models/app_update_rp.h"
#include "app/data/models/dashboard_items.h"
#include "app/data/models/login_rp.h"
#include "app/data/models/protocols.h"
#include "app/data/models/user.h"
#include "app/data/models/vpn_service.h"
#include "app/data/network/owned_transports.h"
#include "app/data/network/repository/app_repository.h"
#include "app/logic/controllers/connection_state_codes.h"
#include "app/logic/controllers/app_lifecycle.h"
#include "app/logic/controllers/controller_ports.h"

namespace app {

class Context;

// The named arguments of MainController::toggleVpn.
struct ToggleVpnArgs {
  std::optional<VpnService> customService;
  bool forceStop = false;
  bool isFastServerFirstTime = false;
  bool reconnect = false;
};

// What a press of the emergency button came to: ignored while an earlier press runs, nothing
// when the configuration does not decode, the tunnel stopped, or the emergency connect sent
// (and whether it failed).
enum class EmergencyOutcome { ignored, nothing, stopped, connected, connectFailed };

// The named arguments of MainController::fetchData.
struct FetchDataArgs {
  bool forceFetch = false;
  bool navigate = true;
  bool reconnectIfPossible = false;
  bool refreshServers = false;
  int retryCount = 0;
  bool showLoading = false;
  bool showToast = false;
  bool showToastSuccess = true;
};

// What checkAppUpdate hands its caller: whether an update is offered, and the offer.
using AppUpdateCallback = std::function<void(bool newUpdate, std::optional<AppUpdateRp>)>;

// The connection and account controller: the selected server and protocol, the tunnel status
// driven by the Windows program's state codes, and while connected the public address, the
// connected server's delay and the connected time. Lives in the Context (one per process) and
// announces every change with `changed`; screens rebuild from its fields.
//
// The connection half is in main_controller_vpn_control.cpp, the connected-state services in
// main_controller_connected_state.cpp.
class MainController : public QObject {
  Q_OBJECT

 public:
  explicit MainController(Context& ctx);
  ~MainController() override;

  AppRepository repository;
  std::string usernameInput;
  std::string passwordInput;
  std::optional<std::string> repeatNewPassword;
  std::optional<std::string> currentPassword;
  std::optional<std::string> newPassword;
  std::optional<ProtocolType> activeProtocol;
  int lastConnectionState = state_codes::kNone;
  std::vector<VpnService> fastConnectCandidates;
  std::optional<VpnService> selectedVpnService;
  std::optional<OverflowDevices> overflowDevices;
  std::optional<Protocols> selectedProtocol;
  bool isAccountExpired = false;
  bool reconnectAfterStop = false;
  bool isDashboardLoaded = false;
  bool pendingReconnect = false;
  bool isFastConnectMode = false;
  // The id of the server a connect from idle was started for, until that connect ends. When
  // another server has been selected by the time it succeeds, the tunnel is remade for it.
  std::optional<std::string> connectingServiceId;
  bool cancelPinging = false;
  double pingProgress = 0;
  double pingedCount = 0;
  int connectedServerPing = -2;
  bool isPingingConnectedServer = false;
  std::optional<ISP> internetProviderType;
  ReqStatus vpnStatus = ReqStatus::INITIAL;
  std::optional<std::string> publicIp;
  bool isFetchingPublicIp = false;
  ReqStatus dashboardStatus = ReqStatus::INITIAL;
  ReqStatus refreshToastStatus = ReqStatus::INITIAL;
  ReqStatus loginStatus = ReqStatus::INITIAL;
  ReqStatus changePasswordStatus = ReqStatus::INITIAL;
  ReqStatus terminateOtherSessionsStatus = ReqStatus::INITIAL;
  ReqStatus terminateExactSessionStatus = ReqStatus::INITIAL;
  ReqStatus logoutStatus = ReqStatus::INITIAL;
  ReqStatus refreshStatusStatus = ReqStatus::INITIAL;
  std::optional<AppUpdateRp> availableUpdate;
  // Identity of the current connected-time loop: every new loop takes the next number, so an
  // older loop can never share it.
  std::uint64_t timerLoopId = 0;
  bool isTimerRunning = false;
  std::string connectedTime = "0:00:00";
  std::map<std::string, int> servicePings;
  bool appUpdateChecked = false;
  // Draws the balancer's fallback index; seeded in tests.
  std::function<std::size_t(std::size_t)> pickIndex;

  // The current dashboard document (replaced on every refresh); shared with the configuration
  // builder through ConnectionValues.
  std::optional<LoginRp>& loginRp();

  // Announces a change.
  void notifyListeners() { emit changed(); }

  // --- Connection control ------------------------------------------------------------------
  // The one connect/disconnect entry; callers never await it for a result.
  QCoro::Task<> toggleVpn(ToggleVpnArgs args = {});
  // Sets the tunnel status with its side effects.
  void changeVpnStatusOutSideEvents(ReqStatus status,
                                    std::optional<int> v2rayConnectionStates = std::nullopt);
  // One state code from the Windows program, in order of arrival.
  void handleConnectionState(qint64 code);
  // Code 32: the connect failed.
  void handleFailure();
  void setVpnService(const VpnService& server);
  void setProtocol(const Protocols& protocol);
  // Selects the fast-connect winner: the last occurrence of its id in the dashboard.
  void setSortedVpnService(const VpnService& winner);
  // The country label of a group, or of the selected server without one.
  std::string getCountryName(const CountryServices* vpnService = nullptr);
  // The device-limit answer: disconnect when connected, keep its token, open the limit screen.
  void goForceToRestrictDevice(const OverflowDevices& devices);

  // --- Emergency connection (main_controller_emergency.cpp) ----------------------------------
  // Connects with the emergency configuration while idle, stops the tunnel while it is being
  // made or up. One press at a time: a press while the previous one's sequence runs is
  // ignored, so a double press sends one connect.
  QCoro::Task<EmergencyOutcome> toggleEmergencyVpn();
  bool emergencyBusy() const { return emergencyBusy_; }

  // --- Connected-state services --------------------------------------------------------------
  QCoro::Task<> fetchPublicIp();
  QCoro::Task<> pingConnectedServer();
  // One step of the connected-time ticker; `newId` starts a new loop.
  void timer(std::optional<std::uint64_t> loopId = std::nullopt,
             std::optional<std::uint64_t> newId = std::nullopt);

  // --- Account and dashboard (main_controller_account.cpp) ----------------------------------
  // The one entry of every dashboard request; failures retry on the scheduler.
  QCoro::Task<> fetchData(FetchDataArgs args = {});
  void handleDashboardStates(bool showLoading, bool navigate, bool refreshServers,
                             bool reconnectIfPossible, const LoginRp& result);
  QCoro::Task<> refreshStatus();
  // Acts once per run.
  QCoro::Task<> checkAppUpdate(AppUpdateCallback callback);
  std::map<std::int64_t, std::vector<Plans>> getPlanListUsers();
  // The notices shown now, or none when it deferred itself until a dashboard is applied.
  std::optional<std::vector<InAppNotification>> handleInAppNotification();
  QCoro::Task<> terminateOtherSessions();
  QCoro::Task<> terminateExactSession(std::string id);

  // --- Sign-in, sign-out, password (main_controller_auth.cpp) -------------------------------
  QCoro::Task<> login();
  QCoro::Task<> logout();
  QCoro::Task<> changePassword();
  // Returns the transient state to its initial values; the dashboard and selection stay.
  void cleanControllerVars();
  // Stops a running tunnel and waits (bounded) for its stop before clearing the local cache, so
  // that the cleared status can never make the toggle connect again. Used by sign-out, the
  // session expiry and the tray's clear-cache.
  QCoro::Task<> stopTunnelAndClearCache();
  // Stops a running tunnel and waits for its stop, at most `bound`; nothing when none runs.
  // AppQuit uses it so that no tunnel (an AmneziaWG service) outlives the process.
  QCoro::Task<> stopTunnelAndWait(std::chrono::milliseconds bound);

  // --- Fast connect (main_controller_fast_connect.cpp) --------------------------------------
  // The fast-connect entry: with a provider it is stored, without one the stored one is used.
  void prepareForCheckingConnection(std::optional<ISP> provider = std::nullopt,
                                    bool navigate = true);
  // One run; with a server it measures only that server for the server list.
  void handleServerRealPingDelay(bool handleWithCoreRule = false,
                                 std::optional<bool> navigate = std::nullopt,
                                 std::optional<VpnService> vpnService = std::nullopt);
  void makeTempFromAllServices();
  QCoro::Task<> getRealPing(std::size_t next = 0,
                            std::optional<VpnService> vpnService = std::nullopt);
  void resetPingingThings();
  // Stops a sequential run now; answers still on their way are ignored.
  void cancelFastConnect();
  // Measures a country's Xray servers in batches of three, each wait bounded by 12 s; never more
  // than three measurements of one call are in flight.
  QCoro::Task<> pingCountry(CountryServices country);
  int getServicePing(const VpnService& server) const;

  // --- Life cycle ----------------------------------------------------------------------------
  void onInit();
  void onClose();
  void didChangeAppLifecycleState(AppLifecycleState state);

 signals:
  void changed();

 private:
  QCoro::Task<> start(VpnService target, bool custom);
  QCoro::Task<> stopTunnel();
  QCoro::Task<EmergencyOutcome> runEmergencyToggle();
  void failConnect(const std::optional<std::string>& errorText);
  void startTimerLoop();
  void scheduleReconnect();
  // After a connect succeeded: remakes the tunnel when the selection changed meanwhile.
  void reconnectToNewSelection();
  void storeStartTime(const std::string& text);
  void onDashboardFailure(const FetchDataArgs& args, const BaseModel& result);
  void restoreSelection(bool navigate);
  bool refreshSelectedServer(bool reconnectIfPossible);
  void reconnectStep(const VpnService& server, bool reconnectIfPossible);
  QCoro::Task<> waitForStopped(std::chrono::milliseconds bound);
  QCoro::Task<std::optional<std::int64_t>> measure(VpnService server);
  struct CountrySlots;
  QCoro::Task<> pingOneService(VpnService server, std::shared_ptr<CountrySlots> pool);
  void finishSequentialRun();
  void connectBalancer(std::optional<bool> navigate);
  std::uint64_t fastConnectRunId_ = 0;
  bool emergencyBusy_ = false;

  Context& ctx_;
  QMetaObject::Connection lifecycleConnection_;
  bool initialised_ = false;
  // The pools of the public-address lookups and delay probes, one per lookup so that it connects
  // through the tunnel now up; closed when the controller goes.
  OwnedTransports lookupTransports_;
};

// True when a session token is stored.
bool isUserLogin(Context& ctx);

}  // namespace app
