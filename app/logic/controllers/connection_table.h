#pragma once

#include "app/logic/controllers/connection_state.h"

namespace app {

// Where the connection is, as the transition table reads and writes it.
struct ConnectionPhase {
  ConnectionState state = ConnectionState::idle;
  // The connection being made or up: the selected server's, or the emergency tunnel.
  ConnectionKind kind = ConnectionKind::normal;
  // Connecting because the user asked for it (a connect of ours that the Windows program has or
  // will have), not because the Windows program reported a tunnel being made on its own.
  bool requested = false;
  // The one request waiting for the stop under way.
  QueuedStep queued = QueuedStep::none;
  // Stopping: the Windows program has answered the stop. Its disconnected report comes after
  // that answer; one before it was sent for what ran before (the monitor repeats its last
  // state).
  bool stopAnswered = false;
  // Failed by the application or by the Windows program's answer to the connect: recorded with
  // the disconnected code, so that a disconnected report after it is the refused connect's own.
  bool refused = false;

  friend bool operator==(const ConnectionPhase&, const ConnectionPhase&) = default;
};

// Everything that moves the connection: the user's requests and the Windows program's reports.
enum class ConnectionEvent {
  // The connect button (or a reconnect): connects while nothing runs, else stops.
  connectPress,
  // The emergency button: connects the emergency tunnel while nothing runs, else stops.
  emergencyPress,
  // A stop that must happen (a confirm, an exit, a sign-out): whatever is being made or up.
  stop,
  // Stop and forget: what is being made ends; a tunnel already up stays.
  cancel,
  // The stop's report did not come within its bound.
  stopBoundPassed,
  // The Windows program answered the stop: its report is on its way.
  stopAnswered,
  // The stop could not be sent: no report will come for it.
  stopUnsent,
  // The connect under way failed in the application or was refused by the Windows program's
  // answer to it, before the engine had it.
  connectRefused,
  // The local cache was cleared: the transient state returns to its start, but a stop on its
  // way stays one.
  cleared,
  // The Windows program's state codes.
  reportedConnecting,
  reportedConnected,
  reportedFailed,
  reportedDisconnected,
};

// What a transition asks of the controller, besides the new phase.
struct ConnectionEffects {
  // Send "stopVpnTunnel".
  bool sendStop = false;
  // Start the connect sequence of the new phase's kind (a press from idle).
  bool startConnect = false;
  // The queued step goes out now: the stop has ended.
  bool grantQueued = false;
  // The queued step ends without a word (replaced, dropped by a stop or a cancel).
  bool dropQueued = false;
  // The queued step ends as a failure the user reads: the stop never reported.
  bool failQueued = false;
  // A connect the user asked for failed: tell the user.
  bool tellFailure = false;
  // The report changed nothing: stale, repeated, or from a connect the user already stopped.
  bool ignored = false;
};

struct ConnectionStep {
  ConnectionPhase next;
  ConnectionEffects effects;
};

// The connection's one transition table: from a phase and an event, the next phase and what the
// controller must do. Pure; the controller applies it and nothing else moves the phase.
// `unrequested`: the kind of a tunnel the Windows program reports while none of ours is being
// made or up (the emergency tunnel while its mark is set).
ConnectionStep connectionTransition(const ConnectionPhase& from, ConnectionEvent event,
                                    ConnectionKind unrequested = ConnectionKind::normal);

// The status a phase shows (a stop with a connect queued behind it shows as connecting).
bool showsConnecting(const ConnectionPhase& phase);

// A tunnel may run or come up: something is being made, up, or its stop is unconfirmed.
bool tunnelMayRun(const ConnectionPhase& phase);

}  // namespace app
