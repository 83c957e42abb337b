#pragma once

#include "host/native_log.h"
#include "host/tunnel_engines.h"

namespace host {

// The engines of a build that does not carry them yet. They say so honestly: the channel's
// check (NoTunnelEngines) refuses every connect before it gets here, and one that got here would
// fail (the channel then reports 32) with a log line; a delay test answers 10000, nothing ever
// runs and the hotspot stays off.
class UnavailableEngines {
 public:
  explicit UnavailableEngines(NativeLog& log);
  TunnelEngines engines();

 private:
  class Xray : public XrayTunnelEngine {
   public:
    explicit Xray(NativeLog& log) : log_(log) {}
    bool Connect(const std::string&, ConnectionStateCallback, std::string* error) override;
    bool IsRunning() override { return false; }
    int32_t RealPing(const std::string&, const std::string&) override { return 10000; }
    void AdapterCounters(int64_t* received, int64_t* sent) override { *received = *sent = 0; }
    void Stop() override {}

   private:
    NativeLog& log_;
  };

  class OpenVpn : public OpenVpnEngine {
   public:
    explicit OpenVpn(NativeLog& log) : log_(log) {}
    bool Connect(const std::string&, ConnectionStateCallback, std::string* error) override;
    bool IsRunning() override { return false; }
    void Counters(int64_t* received, int64_t* sent) override { *received = *sent = 0; }
    void Stop() override {}

   private:
    NativeLog& log_;
  };

  class Awg : public AwgTunnel {
   public:
    explicit Awg(NativeLog& log) : log_(log) {}
    bool BuildAwgConfig(const std::string&, std::string* config, std::string*) override;
    bool Connect(const std::string&, ConnectionStateCallback) override;
    ServiceState QueryTunnelServiceState() override { return kServiceAbsentOrStopped; }
    bool QueryAwgTraffic(int64_t*, int64_t*) override { return false; }
    bool RemoveTunnelService(std::string*) override { return true; }
    void RemoveLeftoverTunnel() override {}

   private:
    NativeLog& log_;
  };

  class Hotspot : public HotspotControl {
   public:
    int32_t HotspotStatus() override { return 0; }
    std::string HotspotSsid() override { return {}; }
    std::string HotspotPassphrase() override { return {}; }
    bool StartHotspot(const std::string&, std::string* error) override;
    void StopHotspot() override {}
    void ConfigureHotspot(const std::string&, const std::string&) override {}
  };

  class Routes : public ExclusionRoutes {
   public:
    void RemoveServerExclusionRoutes() override {}
  };

  class Firewall : public LanShareRules {
   public:
    void RemoveLeftoverRules() override {}
  };

  Xray xray_;
  OpenVpn openvpn_;
  Awg awg_;
  Hotspot hotspot_;
  Routes routes_;
  Firewall firewall_;
};

}  // namespace host
