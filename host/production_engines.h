#pragma once

#include "host/awg/awg_engine.h"
#include "host/hotspot/hotspot_sharing.h"
#include "host/lan_share_firewall.h"
#include "host/native_log.h"
#include "host/openvpn/openvpn_engine.h"
#include "host/platform/platform.h"
#include "host/routes.h"
#include "host/tunnel_engines.h"
#include "host/xray/xray_engine.h"

namespace host {

// The engines of the Windows program: the Xray, OpenVPN and AmneziaWG engines with their routes
// and firewall rules, and Mobile Hotspot sharing.
class ProductionEngines {
 public:
  ProductionEngines(platform::Platform& platform, NativeLog& log)
      : routes_(platform, log),
        firewall_(platform, log),
        hotspot_(platform, log),
        xray_(platform, log, routes_, firewall_, hotspot_),
        openvpn_(platform, routes_),
        awg_(platform, log, routes_) {
    hotspot_.UseCurrentConnection([this] { return xray_.RunningConnection(); });
  }

  TunnelEngines engines() {
    return TunnelEngines{xray_, openvpn_, awg_, hotspot_, routes_, firewall_};
  }
  XrayEngine& xray() { return xray_; }
  OpenVpnTunnelEngine& openvpn() { return openvpn_; }
  AwgEngine& awg() { return awg_; }
  Routes& routes() { return routes_; }
  LanShareFirewall& firewall() { return firewall_; }
  HotspotSharing& hotspot() { return hotspot_; }

 private:
  Routes routes_;
  LanShareFirewall firewall_;
  HotspotSharing hotspot_;
  XrayEngine xray_;
  OpenVpnTunnelEngine openvpn_;
  AwgEngine awg_;
};

}  // namespace host
