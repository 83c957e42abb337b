#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/core/constant/enums.h"
#include "app/core/time/scheduler.h"
#include "app/data/models/vpn_service.h"
#include "app/logic/controllers/app_lifecycle.h"
#include "app/logic/controllers/connection_state.h"
#include "app/logic/controllers/connection_state_codes.h"
#include "app/logic/controllers/connection_table.h"

namespace app {

class Context;

// The named arguments of ConnectionController::toggleVpn.
// What an emergency connect came to: overtaken (a stop, a cancel or another connect came first;
// nothing is reported), sent to the Windows program, or failed before it was.
enum class EmergencyConnectResult { overtaken, sent, failed };

struct ToggleVpnArgs {
  std::optional<VpnService> customService;
  bool isFastServerFirstTime = false;
  bool reconnect = false;
};

// The tunnel: connect, stop, reconnect, and the tunnel status driven by the Windows program's
// state codes. Lives in the Context (one per process).
//
// Where the connection is (connection_table.h) changes only through the one transition table,
// connectionTransition: every request here and every state code is an event of it, and the
// controller applies the step it returns. The emergency tunnel is a kind of connection in the
// same table, asked for by EmergencyConnectController.
//
// Every connect, stop, cancel, sign-out, cache clear and exit also begins a new connection
// generation here, and only here: other controllers ask for what they want (stop and forget,
// cancel for the device limit, the emergency connect) and never move the generation themselves. A
// sequence that awaited anything (labels, WARP, the envelope, a delay probe, the public-address
// lookup, a scheduled reconnect, a fast-connect step) goes on only while its generation is still
// the current one; otherwise it ends quietly: nothing sent, no status, no toast, no route. So a
// stop, a cancel or a sign-out always wins over a connect under way.
//
// The connect half is in connection_controller.cpp, the stop routines in connection_stop.cpp.
// It calls no other controller back: fast connect, the connected-state services, the selection
// and the views follow its signals, and the server it connects to is read from SelectedServer,
// which the selection writes.
class ConnectionController : public QObject {
  Q_OBJECT

 public:
  explicit ConnectionController(Context& ctx);
  ~ConnectionController() override;

  // --- State, read only ------------------------------------------------------------------------
  const std::optional<ProtocolType>& activeProtocol() const { return activeProtocol_; }
  int lastConnectionState() const { return lastConnectionState_; }
  bool reconnectAfterStop() const { return reconnectAfterStop_; }
  bool pendingReconnect() const { return pendingReconnect_; }
  bool isFastConnectMode() const { return isFastConnectMode_; }
  const std::optional<std::string>& connectingServiceId() const { return connectingServiceId_; }
  // The tunnel status as shown: a stop with a connect queued behind it shows as connecting.
  ReqStatus vpnStatus() const;
  ConnectionState state() const { return phase_.state; }
  // The emergency tunnel is up or being made, or the selected server's connection.
  ConnectionKind kind() const;
  // The request waiting for the stop under way, if any.
  QueuedStep queuedStep() const { return phase_.queued; }
  // A reconnect is scheduled (the second after a server switch's stop).
  bool reconnectScheduled() const { return reconnectCall_.active(); }
  // The current generation, for sequences of other controllers that must end with it.
  std::uint64_t generation() const { return generation_; }
  bool isCurrent(std::uint64_t generation) const { return generation == generation_; }
  // Connect sequences (a connect, the emergency connect) that have not ended yet, overtaken ones
  // included: what began them waits for this to reach 0 before it lets the Context go.
  int sequencesUnderWay() const { return *underWay_; }

  // --- Connecting ------------------------------------------------------------------------------
  // The one connect/disconnect entry; callers never await it for a result.
  QCoro::Task<> toggleVpn(ToggleVpnArgs args = {});
  // The home screen's connect button: with an expired account it only stops a tunnel being made
  // or up; otherwise as toggleVpn.
  QCoro::Task<> pressConnectButton();
  // One state code from the Windows program, in order of arrival.
  void handleConnectionState(qint64 code);
  // The account's expiry, told by the account: an expired account connects nowhere.
  void setAccountExpired(bool expired) { accountExpired_ = expired; }
  bool accountExpired() const { return accountExpired_; }
  // Fast connect chose (or a manual choice ended) the server in use.
  void setFastConnectMode(bool on);
  // The selected server changed: a running tunnel is remade for it, a connect under way once it
  // succeeds.
  void selectionChanged();
  // A refreshed dashboard changed the selected server: remakes a running tunnel at once when
  // allowed, else marks the reconnect as pending; a connect under way is remade once it is up.
  void reconnectForRefreshedServer(bool reconnectIfPossible);
  // A refreshed dashboard no longer offers the selected server: the connection to it, being
  // made or up, stops. The emergency tunnel is not the server's and stays.
  void selectedServerWithdrawn();

  // --- Stopping (connection_stop.cpp) ----------------------------------------------------------
  // Stop and forget: what is scheduled or still being prepared (a reconnect, a connect awaiting
  // its registration, an emergency connect, a fast-connect search) ends at its next step without
  // a word; a connect under way is stopped and ends as not connected. A tunnel already up stays.
  void cancelPending();
  // The device-limit answer: as cancelPending, and a tunnel up is stopped too, so that nothing
  // (a fast-connect search included) connects or leaves the limit screen afterwards.
  void cancelForDeviceLimit();
  // The one stop for every state (connected, connecting, the emergency tunnel, no server
  // selected): begins a new generation, so nothing scheduled or under way goes on, sends
  // "stopVpnTunnel" when a tunnel may run and waits for its 41, at most `bound`.
  QCoro::Task<> stopTunnelAndWait(std::chrono::milliseconds bound);
  // The end of an account (sign-out, session expiry, a cleared cache): begins a new generation
  // and sends the stop, then clears the local cache at once, then waits (bounded) for the
  // stop's 41. Nothing of the old account is written once this has returned to its caller's
  // first await, and a sign-in made while the 41 is awaited stays. `keepIdentity` keeps the
  // session's token (the splash's clear, which fetches the dashboard again).
  QCoro::Task<> stopTunnelAndClearCache(bool keepIdentity = false);
  // Every confirm that disconnects (protocol tile, adapter mode, sign-out, device exits, the
  // domain-rule clear) ends here: stops the tunnel when it is still connecting or connected by
  // the time the user confirms, and does nothing otherwise. True when it stopped one.
  bool disconnectIfStillActive();
  // Returns the transient connection state to its initial values after a cleared cache.
  void reset();
  // The emergency tunnel from the downloaded configuration text: like every connect it begins a
  // new generation and goes out only after a stop still pending has reported. Marks the
  // emergency tunnel as made until a stop ends it; overtaken before anything was sent, the mark
  // goes again.
  QCoro::Task<EmergencyConnectResult> connectEmergency(std::string configText);

  // --- Life cycle ------------------------------------------------------------------------------
  void onInit();
  void onClose();
  void didChangeAppLifecycleState(AppLifecycleState state);

 signals:
  // The tunnel status and state code, the active protocol and the emergency button's state.
  void connectionChanged();
  // A connect press with the balancer as the stored choice: fast connect takes it over.
  void fastConnectWanted(bool navigate);
  // The tunnel came up, its start time stored.
  void tunnelUp();
  // A connect is under way: the tunnel is not up (any more).
  void connecting();
  // The tunnel went or a connect failed: what was known of the tunnel is no longer true.
  void tunnelGone();
  // The program came back to the foreground (after onInit, until onClose).
  void resumed();
  // A stop has ended: the Windows program reported it, or it could not be sent.
  void stopEnded();

 private:
  friend class ConnectionControllerTestAccess;

  // Moves the connection through the transition table and applies the step's effects on the
  // queued step and the stop; returns the step for the caller's own part of it.
  ConnectionStep dispatch(ConnectionEvent event);
  // The status's side effects (INITIAL: idle, LOADING: connecting, SUCCESS: connected, FAILED:
  // failed) and the code recorded with it.
  void setVpnStatus(ReqStatus status, std::optional<int> stateCode = std::nullopt);
  // What a state code's step shows: the status, the stored start time, the flags and signals.
  void showReport(const ConnectionPhase& from, const ConnectionStep& step, int code);
  void showConnected(int code);
  void showDisconnected();
  // A disconnected report that found nothing running, or ended a stop.
  void showNothingRuns();
  void showFailed(const ConnectionPhase& from, std::optional<std::string> errorText, int code);

  // Begins a new generation: what is scheduled or under way stops at its next step, and no
  // reconnect follows the stop of an earlier one.
  std::uint64_t beginGeneration();
  // Held by a connect sequence until it ends; counts it in sequencesUnderWay meanwhile.
  std::shared_ptr<void> markUnderWay();
  // The turn of the step the table has just queued behind the stop under way.
  std::shared_ptr<QueuedTurn> queueBehindStop();
  // Ends the queued step's wait: it goes on when `granted`; `failed`: it ends as a failure.
  void endQueued(bool granted, bool failed = false);
  // A connect the user asked for (or an emergency connect) ended failed: the emergency button
  // is offered again and the emergency mark goes, as a disconnected report would.
  void forgetFailedConnect(const ConnectionPhase& from);
  // `turn`: the connect was queued behind a stop and goes on only once given its turn.
  QCoro::Task<> start(VpnService target, bool custom, std::uint64_t generation,
                      std::shared_ptr<QueuedTurn> turn);
  QCoro::Task<> stopTunnel();
  // The stop's own part: the status shows idle at once and "stopVpnTunnel" goes out.
  void sendStop();
  void failConnect(const std::optional<std::string>& errorText);
  void scheduleReconnect();
  // After a connect succeeded: remakes the tunnel when the selection (or its configuration)
  // changed meanwhile.
  void reconnectToNewSelection();
  void storeStartTime(const std::string& text);
  QCoro::Task<> waitForStopped(std::chrono::milliseconds bound);
  // How long a queued step waits for the stop's report before it fails.
  static constexpr std::chrono::seconds kStopBound{5};

  std::optional<ProtocolType> activeProtocol_;
  int lastConnectionState_ = state_codes::kNone;
  bool reconnectAfterStop_ = false;
  bool pendingReconnect_ = false;
  bool isFastConnectMode_ = false;
  // The id of the server a connect from idle was started for, until that connect ends. When
  // another server has been selected by the time it succeeds, the tunnel is remade for it.
  std::optional<std::string> connectingServiceId_;
  // The selected server's configuration changed while its connect was under way: the tunnel is
  // remade once that connect is up.
  bool remakeWhenUp_ = false;
  ConnectionPhase phase_;
  bool accountExpired_ = false;

  std::uint64_t generation_ = 0;
  ScheduledCall reconnectCall_;
  // The turn of the step queued behind the stop (phase_.queued names it).
  std::shared_ptr<QueuedTurn> queuedTurn_;
  std::uint64_t queuedGeneration_ = 0;
  // A queued step waits at most kStopBound for the stop's report.
  ScheduledCall stopBoundCall_;
  QMetaObject::Connection stopReportConnection_;
  // Shared with the marks, which may outlive the controller.
  std::shared_ptr<int> underWay_ = std::make_shared<int>(0);

  Context& ctx_;
  QMetaObject::Connection lifecycleConnection_;
  bool initialised_ = false;
};

}  // namespace app
