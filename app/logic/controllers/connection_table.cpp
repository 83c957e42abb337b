#include "app/logic/controllers/connection_table.h"

namespace app {

namespace {

using S = ConnectionState;
using E = ConnectionEvent;
using K = ConnectionKind;
using Q = QueuedStep;

bool nothingRuns(const ConnectionPhase& phase) {
  return phase.state == S::idle || phase.state == S::failed;
}

bool makingOrUp(const ConnectionPhase& phase) {
  return phase.state == S::connecting || phase.state == S::connected;
}

// A request while a stop is under way: the step `wanted` waits behind it; the same step asked
// again is a second press, which stops it instead; another step replaces the one queued.
ConnectionStep queueOrToggle(const ConnectionPhase& from, Q wanted) {
  ConnectionStep step{from, {}};
  step.effects.dropQueued = from.queued != Q::none;
  step.next.queued = from.queued == wanted ? Q::none : wanted;
  return step;
}

ConnectionStep press(const ConnectionPhase& from, K kind) {
  ConnectionStep step{from, {}};
  if (nothingRuns(from)) {
    step.next = {.state = S::connecting, .kind = kind, .requested = true};
    step.effects.startConnect = true;
  } else if (makingOrUp(from)) {
    step.next = {.state = S::stopping, .kind = from.kind};
    step.effects.sendStop = true;
    // Leaving the emergency tunnel for the selected server: that connect follows the stop.
    if (kind == K::normal && from.kind == K::emergency) step.next.queued = Q::connect;
  } else {
    // The emergency button's press while a connect waits stops that connect, as a second press
    // of the connect button does.
    if (kind == K::emergency && from.queued == Q::connect) return queueOrToggle(from, Q::connect);
    return queueOrToggle(from, kind == K::normal ? Q::connect : Q::emergencyConnect);
  }
  return step;
}

// Whatever is being made (and, with `evenUp`, what is up) is stopped; a queued step is dropped.
ConnectionStep stop(const ConnectionPhase& from, bool evenUp) {
  ConnectionStep step{from, {}};
  if (from.state == S::connecting || (evenUp && from.state == S::connected)) {
    step.next = {.state = S::stopping, .kind = from.kind};
    step.effects.sendStop = true;
  } else if (from.state == S::stopping && from.queued != Q::none) {
    step.next.queued = Q::none;
    step.effects.dropQueued = true;
  }
  return step;
}

// The stop has ended: the queued step goes out, else nothing runs.
ConnectionStep stopEnded(const ConnectionPhase& from) {
  ConnectionStep step{from, {}};
  if (from.queued == Q::none) {
    step.next = {.state = S::idle, .kind = from.kind};
  } else {
    const K kind = from.queued == Q::connect ? K::normal : K::emergency;
    step.next = {.state = S::connecting, .kind = kind, .requested = true};
    step.effects.grantQueued = true;
  }
  return step;
}

ConnectionStep ignored(const ConnectionPhase& from) {
  ConnectionStep step{from, {}};
  step.effects.ignored = true;
  return step;
}

ConnectionStep reported(const ConnectionPhase& from, E event, K unrequested) {
  // While stopping, everything but the stop's report belongs to the connect the user stopped.
  if (from.state == S::stopping)
    return event == E::reportedDisconnected && from.stopAnswered ? stopEnded(from) : ignored(from);
  // The connection that the Windows program reports keeps its kind.
  const K kind = makingOrUp(from) ? from.kind : unrequested;
  switch (event) {
    case E::reportedConnecting:
      if (from.state == S::connecting) return ignored(from);
      return {{.state = S::connecting, .kind = kind}, {}};
    case E::reportedConnected:
      if (from.state == S::connected) return ignored(from);
      return {{.state = S::connected, .kind = kind}, {}};
    case E::reportedFailed: {
      if (from.state == S::failed) return ignored(from);
      ConnectionStep step{{.state = S::failed, .kind = kind}, {}};
      // A tunnel that was up and then failed is not a connect the user waits for.
      step.effects.tellFailure = from.state == S::connecting && from.requested;
      return step;
    }
    case E::reportedDisconnected:
      if (from.state == S::failed && from.refused) return ignored(from);
      // A connect of ours ends with its own connected or failed report; a disconnected one
      // before that was sent for what ran before it (the monitor repeats its last state).
      if (from.state == S::idle || (from.state == S::connecting && from.requested))
        return ignored(from);
      return {{.state = S::idle, .kind = kind}, {}};
    default:
      return ignored(from);
  }
}

}  // namespace

ConnectionStep connectionTransition(const ConnectionPhase& from, ConnectionEvent event,
                                    ConnectionKind unrequested) {
  switch (event) {
    case E::connectPress:
      return press(from, K::normal);
    case E::emergencyPress:
      return press(from, K::emergency);
    case E::stop:
      return stop(from, /*evenUp=*/true);
    case E::cancel:
      return stop(from, /*evenUp=*/false);
    case E::stopBoundPassed: {
      if (from.state != S::stopping || from.queued == Q::none) return ignored(from);
      // The Windows program would refuse a connect while its stop runs: the step fails.
      ConnectionStep step{from, {}};
      step.next.queued = Q::none;
      step.effects.failQueued = true;
      return step;
    }
    case E::stopAnswered: {
      if (from.state != S::stopping || from.stopAnswered) return ignored(from);
      ConnectionStep step{from, {}};
      step.next.stopAnswered = true;
      return step;
    }
    case E::stopUnsent:
      return from.state == S::stopping ? stopEnded(from) : ignored(from);
    case E::connectRefused: {
      if (from.state != S::connecting || !from.requested) return ignored(from);
      ConnectionStep step{{.state = S::failed, .kind = from.kind, .refused = true}, {}};
      step.effects.tellFailure = true;
      return step;
    }
    case E::cleared:
      // The step queued behind the stop was the old account's.
      if (from.state == S::stopping) return stop(from, /*evenUp=*/false);
      return {ConnectionPhase{}, {}};
    case E::reportedConnecting:
    case E::reportedConnected:
    case E::reportedFailed:
    case E::reportedDisconnected:
      return reported(from, event, unrequested);
  }
  return ignored(from);
}

bool showsConnecting(const ConnectionPhase& phase) {
  return phase.state == S::connecting || (phase.state == S::stopping && phase.queued == Q::connect);
}

bool tunnelMayRun(const ConnectionPhase& phase) {
  return makingOrUp(phase) || phase.state == S::stopping;
}

}  // namespace app
