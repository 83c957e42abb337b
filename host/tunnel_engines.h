#pragma once

#include <cstdint>
#include <string>

#include "host/connection_state.h"
#include "host/tunnel_adapter_name.h"
#include "host/tunnel_state.h"

namespace host {

// What the tunnel channel and its monitor need of each engine. Each engine guards its own state;
// every operation may be called from any thread.

class XrayTunnelEngine {
 public:
  virtual ~XrayTunnelEngine() = default;
  virtual bool Connect(const std::string& envelope, ConnectionStateCallback on_state,
                       std::string* error) = 0;
  // The state the last failed Connect reports: kStateAdapterFailed when the tunnel's adapter
  // never appeared, else kStateFailed. Read by the connect worker under the connect lock.
  virtual ConnectionStateCode FailureState() const { return kStateFailed; }
  virtual bool IsRunning() = 0;
  // The delay in milliseconds, 10000 on any failure.
  virtual int32_t RealPing(const std::string& config, const std::string& url) = 0;
  // Received and sent octets of the tunnel adapter; 0 when it cannot be read.
  virtual void AdapterCounters(int64_t* received, int64_t* sent) = 0;
  // Safe when idle.
  virtual void Stop() = 0;
  // The channel hands over its connect lock and connection generation, once, before any
  // connect. A connect bumps the generation once past its first checks, before it starts
  // anything; an engine whose own threads tear down takes the lock and checks the generation.
  virtual void UseConnectLock(TunnelState&) {}
};

class OpenVpnEngine {
 public:
  virtual ~OpenVpnEngine() = default;
  virtual bool Connect(const std::string& envelope, ConnectionStateCallback on_state,
                       std::string* error) = 0;
  virtual bool IsRunning() = 0;
  virtual void Counters(int64_t* received, int64_t* sent) = 0;
  virtual void Stop() = 0;
  // Removes what an earlier run may have left (the management password file), silently.
  virtual void RemoveLeftoverFiles() {}
  // As XrayTunnelEngine's: a connect past its first checks starts a new generation.
  virtual void UseConnectLock(TunnelState&) {}
};

// AmneziaWG: the configuration builder and the tunnel service.
class AwgTunnel {
 public:
  enum ServiceState { kServiceAbsentOrStopped = 0, kServicePending = 1, kServiceRunning = 2 };

  virtual ~AwgTunnel() = default;
  // Turns the envelope into the configuration text, or gives the reason it is rejected.
  virtual bool BuildAwgConfig(const std::string& envelope, std::string* config,
                              std::string* reason) = 0;
  // The connect worker's work once it holds the connect lock: writes the configuration,
  // installs and starts the service. Reports 31 itself when the adapter is up; false means
  // failed (the caller reports FailureState()).
  virtual bool Connect(const std::string& config, ConnectionStateCallback on_state) = 0;
  // As XrayTunnelEngine's: kStateAdapterFailed when the service ran but its adapter never
  // appeared, else kStateFailed.
  virtual ConnectionStateCode FailureState() const { return kStateFailed; }
  virtual ServiceState QueryTunnelServiceState() = 0;
  virtual bool QueryAwgTraffic(int64_t* received, int64_t* sent) = 0;
  // A missing service counts as removed.
  virtual bool RemoveTunnelService(std::string* error) = 0;
  // Removes a service and configuration file left by an earlier run, silently.
  virtual void RemoveLeftoverTunnel() = 0;
  // As XrayTunnelEngine's: the handshake watchdog tears down only under the lock, and only
  // the connection that started it.
  virtual void UseConnectLock(TunnelState&) {}
};

class HotspotControl {
 public:
  virtual ~HotspotControl() = default;
  // 0 off, 1 starting, 2 on, 3 start failed.
  virtual int32_t HotspotStatus() = 0;
  virtual std::string HotspotSsid() = 0;
  virtual std::string HotspotPassphrase() = 0;
  virtual bool StartHotspot(const std::string& adapter_alias, std::string* error) = 0;
  // A start on behalf of the Xray connection of that generation (0 without the channel's
  // state): a hotspot that comes on after that connection has ended is stopped again.
  virtual bool StartHotspotFor(const std::string& adapter_alias, std::uint64_t /*generation*/,
                               std::string* error) {
    return StartHotspot(adapter_alias, error);
  }
  virtual void StopHotspot() = 0;
  // The body of the configure worker.
  virtual void ConfigureHotspot(const std::string& ssid, const std::string& passphrase) = 0;
};

class ExclusionRoutes {
 public:
  virtual ~ExclusionRoutes() = default;
  virtual void RemoveServerExclusionRoutes() = 0;
};

// The firewall rules of LAN sharing, as the start-up cleanup sees them.
class LanShareRules {
 public:
  virtual ~LanShareRules() = default;
  // Deletes rules an earlier run may have left behind, silently.
  virtual void RemoveLeftoverRules() = 0;
};

// The engines of one process, owned elsewhere.
struct TunnelEngines {
  XrayTunnelEngine& xray;
  OpenVpnEngine& openvpn;
  AwgTunnel& awg;
  HotspotControl& hotspot;
  ExclusionRoutes& routes;
  LanShareRules& firewall;
};

}  // namespace host
