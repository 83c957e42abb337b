#include "host/tunnel_monitor.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace host {

TunnelMonitor::Reading TunnelMonitor::Read() {
  Reading r;
  if (engines_.openvpn.IsRunning()) {
    engines_.openvpn.Counters(&r.received, &r.sent);
    r.state = kStateConnected;
  } else if (engines_.xray.IsRunning()) {
    engines_.xray.AdapterCounters(&r.received, &r.sent);
    r.state = kStateConnected;
  } else {
    switch (engines_.awg.QueryTunnelServiceState()) {
      case AwgTunnel::kServicePending:
        r.state = kStateConnecting;
        break;
      case AwgTunnel::kServiceRunning: {
        int64_t received = 0, sent = 0;
        // A failed query counts as no traffic this tick.
        if (engines_.awg.QueryAwgTraffic(&received, &sent)) {
          r.received = received;
          r.sent = sent;
        }
        r.state = kStateConnected;
        break;
      }
      default:
        r.state = kStateDisconnected;
    }
  }
  return r;
}

void TunnelMonitor::Store(const Reading& r) {
  if (r.state == kStateDisconnected) {
    state_.traffic_rx_bytes = 0;
    state_.traffic_tx_bytes = 0;
  } else {
    // The totals never go down while something runs, even when an adapter's counters restart.
    state_.traffic_rx_bytes = std::max<int64_t>(state_.traffic_rx_bytes, r.received);
    state_.traffic_tx_bytes = std::max<int64_t>(state_.traffic_tx_bytes, r.sent);
  }
  state_.current_connection_state = r.state;
}

void TunnelMonitor::Tick() {
  Reading reading = Read();
  if (reading.state != last_emitted_) {
    std::unique_lock lock(state_.connect_mutex, std::try_to_lock);
    if (lock.owns_lock()) {
      // A whole connect or disconnect may have run between the reading and the lock: read
      // again, so that a stale state never follows the one that operation sent.
      reading = Read();
      Store(reading);
      if (reading.state != last_emitted_) {
        emitter_.EmitConnectionState(reading.state);
        last_emitted_ = reading.state;
      }
      return;
    }
    // Held: send nothing now; the difference is tried again on the next tick.
  }
  Store(reading);
}

void TunnelMonitor::Run(const Sleeper& sleep, std::stop_token stop) {
  while (!stop.stop_requested()) {
    Tick();
    sleep(kTickInterval);
  }
}

void StartupCleanup(TunnelEngines engines, TunnelState& state, NativeLog& log) {
  std::lock_guard lock(state.connect_mutex);
  ChannelLog(log, "startup cleanup: begin");
  engines.awg.RemoveLeftoverTunnel();
  engines.routes.RemoveServerExclusionRoutes();
  ChannelLog(log, "startup cleanup: done");
}

void DisconnectAll(TunnelEngines engines, TunnelState& state, StateEmitter& emitter,
                   NativeLog& log) {
  std::lock_guard lock(state.connect_mutex);
  engines.openvpn.Stop();
  engines.xray.Stop();
  std::string ignored;
  engines.awg.RemoveTunnelService(&ignored);
  ChannelLog(log, "disconnect complete");
  emitter.EmitConnectionState(kStateDisconnected);
}

}  // namespace host
