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
#include "app/core/time/scheduler.h"
#include "app/data/models/app_update_rp.h"
#include "app/data/models/dashboard_items.h"
#include "app/data/models/login_rp.h"
#include "app/data/models/protocols.h"
#include "app/data/models/user.h"
#include "app/data/models/vpn_service.h"
#include "app/data/network/owned_transports.h"
#include "app/data/network/repository/app_repository.h"
#include "app/logic/controllers/app_lifecycle.h"
#include "app/logic/controllers/connection_state_codes.h"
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
// connected server's delay and the connected time. Lives in the Context (one per process).
//
// Its state is its own: views read it through the getters and act through the intents, never
// deciding for it. Each change is announced on the narrow signal of what changed, so a view
// listens only to what it shows.
//
// Every connect, stop, cancel, sign-out, cache clear and exit begins a new connection
// generation. A sequence that awaited anything (labels, WARP, the envelope, a delay probe, the
// public-address lookup, a scheduled reconnect, a fast-connect step) goes on only while its
// generation is still the current one; otherwise it ends quietly: nothing sent, no status, no
// toast, no route. So a stop, a cancel or a sign-out always wins over a connect under way.
//
// The connection half is in main_controller_vpn_control.cpp, the stop routines in
// main_controller_stop.cpp, the connected-state services in main_controller_connected_state.cpp.
class MainController : public QObject {
  Q_OBJECT

 public:
  explicit MainController(Context& ctx);
  ~MainController() override;

  AppRepository repository;
  // Draws the balancer's fallback index; seeded in tests.
  std::function<std::size_t(std::size_t)> pickIndex;

  // --- State, read only ------------------------------------------------------------------------
  const std::string& usernameInput() const { return usernameInput_; }
  const std::string& passwordInput() const { return passwordInput_; }
  const std::optional<std::string>& repeatNewPassword() const { return repeatNewPassword_; }
  const std::optional<std::string>& currentPassword() const { return currentPassword_; }
  const std::optional<std::string>& newPassword() const { return newPassword_; }
  const std::optional<ProtocolType>& activeProtocol() const { return activeProtocol_; }
  int lastConnectionState() const { return lastConnectionState_; }
  const std::vector<VpnService>& fastConnectCandidates() const { return fastConnectCandidates_; }
  const std::optional<VpnService>& selectedVpnService() const { return selectedVpnService_; }
  const std::optional<OverflowDevices>& overflowDevices() const { return overflowDevices_; }
  const std::optional<Protocols>& selectedProtocol() const { return selectedProtocol_; }
  bool isAccountExpired() const { return isAccountExpired_; }
  bool reconnectAfterStop() const { return reconnectAfterStop_; }
  bool isDashboardLoaded() const { return isDashboardLoaded_; }
  bool pendingReconnect() const { return pendingReconnect_; }
  bool isFastConnectMode() const { return isFastConnectMode_; }
  const std::optional<std::string>& connectingServiceId() const { return connectingServiceId_; }
  bool cancelPinging() const { return cancelPinging_; }
  double pingProgress() const { return pingProgress_; }
  double pingedCount() const { return pingedCount_; }
  int connectedServerPing() const { return connectedServerPing_; }
  bool isPingingConnectedServer() const { return isPingingConnectedServer_; }
  const std::optional<ISP>& internetProviderType() const { return internetProviderType_; }
  ReqStatus vpnStatus() const { return vpnStatus_; }
  const std::optional<std::string>& publicIp() const { return publicIp_; }
  bool isFetchingPublicIp() const { return isFetchingPublicIp_; }
  ReqStatus dashboardStatus() const { return dashboardStatus_; }
  ReqStatus refreshToastStatus() const { return refreshToastStatus_; }
  ReqStatus loginStatus() const { return loginStatus_; }
  ReqStatus changePasswordStatus() const { return changePasswordStatus_; }
  ReqStatus terminateOtherSessionsStatus() const { return terminateOtherSessionsStatus_; }
  ReqStatus terminateExactSessionStatus() const { return terminateExactSessionStatus_; }
  ReqStatus logoutStatus() const { return logoutStatus_; }
  ReqStatus refreshStatusStatus() const { return refreshStatusStatus_; }
  const std::optional<AppUpdateRp>& availableUpdate() const { return availableUpdate_; }
  std::uint64_t timerLoopId() const { return timerLoopId_; }
  bool isTimerRunning() const { return isTimerRunning_; }
  const std::string& connectedTime() const { return connectedTime_; }
  const std::map<std::string, int>& servicePings() const { return servicePings_; }
  bool appUpdateChecked() const { return appUpdateChecked_; }
  // A reconnect is scheduled (the second after a server switch's stop).
  bool reconnectScheduled() const { return reconnectCall_.active(); }

  // The current dashboard document (replaced on every refresh); shared with the configuration
  // builder through ConnectionValues.
  const std::optional<LoginRp>& loginRp() const;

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
  // A server picked in the list: clears the fast-connect marks, and when it is another server
  // than the selected one, selects it and remakes a running tunnel for it (a connect under way
  // is remade once it succeeds).
  void selectServer(const VpnService& server);
  // A protocol picked in the list: clears the fast-connect marks and selects it with its first
  // server.
  void selectProtocol(const Protocols& protocol);
  // Selects the fast-connect winner: the last occurrence of its id in the dashboard.
  void setSortedVpnService(const VpnService& winner);
  // The country label of a group, or of the selected server without one.
  std::string getCountryName(const CountryServices* vpnService = nullptr);
  // The device-limit answer: disconnect when connected, keep its token, open the limit screen.
  void goForceToRestrictDevice(const OverflowDevices& devices);

  // --- Stopping (main_controller_stop.cpp) -------------------------------------------------
  // The one stop for every state (connected, connecting, the emergency tunnel, no server
  // selected): begins a new generation, so nothing scheduled or under way goes on, sends
  // "stopVpnTunnel" when a tunnel may run and waits for its 41, at most `bound`.
  QCoro::Task<> stopTunnelAndWait(std::chrono::milliseconds bound);
  // Stops (as above, bounded) before the local cache is cleared, so that the cleared status
  // can never make anything connect again. Used by sign-out, the session expiry and the tray's
  // clear-cache.
  QCoro::Task<> stopTunnelAndClearCache();
  // Every confirm that disconnects (protocol tile, adapter mode, sign-out, device exits, the
  // domain-rule clear) ends here: stops the tunnel when it is still connecting or connected by
  // the time the user confirms, and does nothing otherwise. True when it stopped one.
  bool disconnectIfStillActive();
  // The protocol tile's confirm: disconnects when still connecting or connected, else refreshes
  // the servers.
  void confirmProtocolChange();
  // The tray's clear-cache, confirmed: the stop, the cleared cache, the sign-in route.
  QCoro::Task<> clearCacheAndSignOut();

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
  // The devices screen from the settings: with a dashboard user, lists that user's devices
  // (nothing happens when there are none); without one, opens the screen as it is.
  void openDevices();
  // Ends one device's session. On the devices screen the list shown is the dashboard user's
  // own, so a removal also leaves the dashboard's list.
  QCoro::Task<> endDeviceSession(std::string id, bool mirrorInDashboard);
  // Ends every other session; on the devices screen the dashboard's list keeps only this one.
  QCoro::Task<> endOtherSessions(bool mirrorInDashboard);
  // The device-limit screen's continue: fetches the dashboard with the loading mask when the
  // devices listed plus this one stay within the allowed count.
  void continueFromDeviceLimit();

  // --- Sign-in, sign-out, password (main_controller_auth.cpp) -------------------------------
  void setSignInInput(std::string username, std::string password);
  void setPasswordChangeInput(std::optional<std::string> current, std::optional<std::string> next,
                              std::optional<std::string> repeat);
  QCoro::Task<> login();
  QCoro::Task<> logout();
  QCoro::Task<> changePassword();
  // Returns the transient state to its initial values and ends whatever is under way; the
  // dashboard stays.
  void cleanControllerVars();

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
  // The user's cancel of a search (leaving the progress screen, the connecting button): the
  // run and the country measurements stop now; answers still on their way are ignored.
  void cancelFastConnect();
  // Measures a country's Xray servers in batches of three, each wait bounded by 12 s; never more
  // than three measurements of one call are in flight.
  QCoro::Task<> pingCountry(CountryServices country);
  int getServicePing(const VpnService& server) const;

  // --- Life cycle ----------------------------------------------------------------------------
  void onInit();
  void onClose();
  // Whether the start's one read of the cached dashboard (on the Worker, begun by onInit) is
  // under way; once it ends, its dashboard, when there was a usable one, is in loginRp().
  bool readingCachedDashboard() const { return readingCachedDashboard_; }
  void didChangeAppLifecycleState(AppLifecycleState state);

 signals:
  // The tunnel status and state code, the active protocol, the selection, the public address,
  // the connected server's delay and the emergency button's state.
  void connectionChanged();
  // The connected-time text, once a second while connected.
  void connectedTimeChanged();
  // The dashboard and what comes with it: its request status, expiry, the device-limit list and
  // the update offer.
  void dashboardChanged();
  // The servers' delays and the fast-connect search's progress.
  void delaysChanged();
  // The sign-in, sign-out, password and session requests' statuses and inputs.
  void requestsChanged();
  // The read of the cached dashboard has ended (see readingCachedDashboard).
  void cachedDashboardReadEnded();

 private:
  friend class MainControllerTestAccess;

  std::optional<LoginRp>& dashboard();
  QCoro::Task<> readCachedDashboard();
  // Begins a new connection generation: what is scheduled or under way stops at its next step,
  // and no reconnect follows the stop of an earlier one.
  std::uint64_t beginGeneration();
  bool isCurrent(std::uint64_t generation) const { return generation == generation_; }
  // A tunnel may run or be being made: connected, connecting, the emergency tunnel, a stop not
  // yet confirmed, or a state code from the Windows program that says so.
  bool tunnelMayRun() const;
  QCoro::Task<> start(VpnService target, bool custom, std::uint64_t generation);
  QCoro::Task<> stopTunnel();
  // Sends the stop and marks the controller idle at once.
  void stopNow();
  // After a sign-out: notifications cleared, default colours, the sign-in route.
  void showSignedOut();
  QCoro::Task<EmergencyOutcome> runEmergencyToggle();
  void failConnect(const std::optional<std::string>& errorText);
  void startTimerLoop();
  void resetConnectedTime();
  void scheduleReconnect();
  // After a connect succeeded: remakes the tunnel when the selection changed meanwhile.
  void reconnectToNewSelection();
  void storeStartTime(const std::string& text);
  void onDashboardFailure(const FetchDataArgs& args, const BaseModel& result);
  void restoreSelection(bool navigate);
  bool refreshSelectedServer(bool reconnectIfPossible);
  void reconnectStep(const VpnService& server, bool reconnectIfPossible);
  QCoro::Task<> waitForStopped(std::chrono::milliseconds bound);
  // How long a stop's 41 is waited for before going on without it.
  static constexpr std::chrono::seconds kStopBound{5};
  QCoro::Task<std::optional<std::int64_t>> measure(VpnService server);
  struct CountrySlots;
  QCoro::Task<> pingOneService(VpnService server, std::shared_ptr<CountrySlots> pool);
  void finishSequentialRun();
  void connectBalancer(std::optional<bool> navigate);
  // Ends the fast-connect search and the country measurements under way.
  void endMeasurements();

  std::string usernameInput_;
  std::string passwordInput_;
  std::optional<std::string> repeatNewPassword_;
  std::optional<std::string> currentPassword_;
  std::optional<std::string> newPassword_;
  std::optional<ProtocolType> activeProtocol_;
  int lastConnectionState_ = state_codes::kNone;
  std::vector<VpnService> fastConnectCandidates_;
  std::optional<VpnService> selectedVpnService_;
  std::optional<OverflowDevices> overflowDevices_;
  std::optional<Protocols> selectedProtocol_;
  bool isAccountExpired_ = false;
  bool reconnectAfterStop_ = false;
  bool isDashboardLoaded_ = false;
  bool pendingReconnect_ = false;
  bool isFastConnectMode_ = false;
  // The id of the server a connect from idle was started for, until that connect ends. When
  // another server has been selected by the time it succeeds, the tunnel is remade for it.
  std::optional<std::string> connectingServiceId_;
  bool cancelPinging_ = false;
  double pingProgress_ = 0;
  double pingedCount_ = 0;
  int connectedServerPing_ = -2;
  bool isPingingConnectedServer_ = false;
  std::optional<ISP> internetProviderType_;
  ReqStatus vpnStatus_ = ReqStatus::INITIAL;
  std::optional<std::string> publicIp_;
  bool isFetchingPublicIp_ = false;
  ReqStatus dashboardStatus_ = ReqStatus::INITIAL;
  ReqStatus refreshToastStatus_ = ReqStatus::INITIAL;
  ReqStatus loginStatus_ = ReqStatus::INITIAL;
  ReqStatus changePasswordStatus_ = ReqStatus::INITIAL;
  ReqStatus terminateOtherSessionsStatus_ = ReqStatus::INITIAL;
  ReqStatus terminateExactSessionStatus_ = ReqStatus::INITIAL;
  ReqStatus logoutStatus_ = ReqStatus::INITIAL;
  ReqStatus refreshStatusStatus_ = ReqStatus::INITIAL;
  std::optional<AppUpdateRp> availableUpdate_;
  // Identity of the current connected-time loop: every new loop takes the next number, so an
  // older loop can never share it.
  std::uint64_t timerLoopId_ = 0;
  bool isTimerRunning_ = false;
  std::string connectedTime_ = "0:00:00";
  std::map<std::string, int> servicePings_;
  bool appUpdateChecked_ = false;

  std::uint64_t generation_ = 0;
  ScheduledCall reconnectCall_;
  // A stop was sent and its 41 has not come yet: the stopped connect's own codes are ignored.
  bool stopPending_ = false;
  // The fast-connect search and the country measurements stop when this moves on.
  std::uint64_t fastConnectRunId_ = 0;
  // A sequential fast-connect search is under way (from its schedule to its last answer).
  bool searching_ = false;
  bool emergencyBusy_ = false;

  Context& ctx_;
  QMetaObject::Connection lifecycleConnection_;
  bool initialised_ = false;
  bool readingCachedDashboard_ = false;
  // The pools of the public-address lookups and delay probes, one per lookup so that it connects
  // through the tunnel now up; closed when the controller goes.
  OwnedTransports lookupTransports_;
};

// True when a session token is stored.
bool isUserLogin(Context& ctx);

}  // namespace app
