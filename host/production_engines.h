#pragma once

#include "host/hotspot/hotspot_sharing.h"
#include "host/lan_share_firewall.h"
#include "host/native_log.h"
#include "host/platform/platform.h"
#include "host/routes.h"
#include "host/tunnel_engines.h"
#include "host/unavailable_engines.h"
#include "host/xray/xray_engine.h"

namespace host {

// The engines of the Windows program: the Xray engine with its routes, firewall rules and Mobile
// Hotspot sharing; the engines this build does not carry yet answer through UnavailableEngines.
class ProductionEngines {
 public:
  ProductionEngines(platform::Platform& platform, NativeLog& log)
      : unavailable_(log),
        routes_(platform, log),
        firewall_(platform, log),
        hotspot_(platform, log),
        xray_(platform, log, routes_, firewall_, hotspot_) {
    hotspot_.UseCurrentConnection([this] { return xray_.RunningConnection(); });
  }

  TunnelEngines engines() {
    const TunnelEngines rest = unavailable_.engines();
    return TunnelEngines{xray_, rest.openvpn, rest.awg, hotspot_, routes_, firewall_};
  }
  XrayEngine& xray() { return xray_; }
  Routes& routes() { return routes_; }
  LanShareFirewall& firewall() { return firewall_; }
  HotspotSharing& hotspot() { return hotspot_; }

 private:
  UnavailableEngines unavailable_;
  Routes routes_;
  LanShareFirewall firewall_;
  HotspotSharing hotspot_;
  XrayEngine xray_;
};

}  // namespace host
