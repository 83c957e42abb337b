#include "host/tunnel_monitor.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace host {

TunnelMonitor::Source TunnelMonitor::FindSource() {
  if (engines_.openvpn.IsRunning()) return Source::kOpenVpn;
  if (engines_.xray.IsRunning()) return Source::kXray;
  switch (engines_.awg.QueryTunnelServiceState()) {
    case AwgTunnel::kServicePending:
      return Source::kServicePending;
    case AwgTunnel::kServiceRunning:
      return Source::kServiceRunning;
    default:
      return Source::kNone;
  }
}

ConnectionStateCode TunnelMonitor::StateOf(Source source) {
  switch (source) {
    case Source::kOpenVpn:
    case Source::kXray:
    case Source::kServiceRunning:
      return kStateConnected;
    case Source::kServicePending:
      return kStateConnecting;
    case Source::kNone:
      break;
  }
  return kStateDisconnected;
}

TunnelMonitor::Reading TunnelMonitor::Read(Source source) {
  Reading r;
  r.state = StateOf(source);
  if (source == Source::kOpenVpn) {
    engines_.openvpn.Counters(&r.received, &r.sent);
  } else if (source == Source::kXray) {
    engines_.xray.AdapterCounters(&r.received, &r.sent);
  } else if (source == Source::kServiceRunning) {
    int64_t received = 0, sent = 0;
    // A failed query counts as no traffic this tick.
    if (engines_.awg.QueryAwgTraffic(&received, &sent)) {
      r.received = received;
      r.sent = sent;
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
  Source source = FindSource();
  Reading reading = Read(source);
  if (reading.state != last_emitted_) {
    std::unique_lock lock(state_.connect_mutex, std::try_to_lock);
    if (lock.owns_lock()) {
      // A whole connect or disconnect may have run between the reading and the lock: look at
      // the indicators again, so that a stale state never follows the one that operation sent.
      // Only the indicators: a slow traffic query must not hold up a disconnect.
      const Source now = FindSource();
      if (now != source) reading = Reading{StateOf(now), 0, 0};  // counts as unread this tick
      if (reading.state != last_emitted_) {
        emitter_.EmitConnectionState(reading.state);
        last_emitted_ = reading.state;
      }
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
  engines.openvpn.RemoveLeftoverFiles();
  engines.routes.RemoveServerExclusionRoutes();
  engines.firewall.RemoveLeftoverRules();
  ChannelLog(log, "startup cleanup: done");
}

void DisconnectAll(TunnelEngines engines, TunnelState& state, StateEmitter& emitter,
                   NativeLog& log) {
  std::lock_guard lock(state.connect_mutex);
  ++state.connection_generation;
  engines.openvpn.Stop();
  engines.xray.Stop();
  std::string ignored;
  engines.awg.RemoveTunnelService(&ignored);
  ChannelLog(log, "disconnect complete");
  emitter.EmitConnectionState(kStateDisconnected);
}

}  // namespace host
