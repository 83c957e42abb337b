#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>

#include "host/native_log.h"
#include "host/state_emitter.h"
#include "host/tunnel_engines.h"
#include "host/tunnel_state.h"

namespace host {

// Once a second: finds which engine runs, keeps the traffic totals and the current state, and
// sends the state whenever its own view of it changes.
class TunnelMonitor {
 public:
  using Sleeper = std::function<void(std::chrono::milliseconds)>;
  static constexpr std::chrono::milliseconds kTickInterval{1000};

  TunnelMonitor(TunnelEngines engines, TunnelState& state, StateEmitter& emitter)
      : engines_(engines), state_(state), emitter_(emitter) {}

  // One tick.
  void Tick();
  // Ticks until stopped (the process never stops it); the first tick runs at once.
  void Run(const Sleeper& sleep, std::stop_token stop);

 private:
  // The first row of the precedence table that matches.
  enum class Source { kNone, kOpenVpn, kXray, kServicePending, kServiceRunning };
  struct Reading {
    ConnectionStateCode state = kStateDisconnected;
    int64_t received = 0;
    int64_t sent = 0;
  };
  // The running tests and the service query only: cheap, and safe under the connect lock.
  Source FindSource();
  static ConnectionStateCode StateOf(Source source);
  // The state and the counters of that row; the service's pipe may be slow.
  Reading Read(Source source);
  void Store(const Reading& reading);

  TunnelEngines engines_;
  TunnelState& state_;
  StateEmitter& emitter_;
  ConnectionStateCode last_emitted_ = kStateDisconnected;
};

// Removes what an earlier run left behind: the tunnel service, its configuration file, this
// process's recorded exclusion routes and the LAN-share firewall rules. Waits for the connect lock.
void StartupCleanup(TunnelEngines engines, TunnelState& state, NativeLog& log);

// Stops every engine, removes the tunnel service and always ends with state 41. Waits for the
// connect lock, so a connect in progress finishes first.
void DisconnectAll(TunnelEngines engines, TunnelState& state, StateEmitter& emitter,
                   NativeLog& log);

}  // namespace host
