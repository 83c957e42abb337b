#pragma once

#include "host/awg/awg_engine.h"
#include "host/lan_share_firewall.h"
#include "host/native_log.h"
#include "host/platform/platform.h"
#include "host/routes.h"
#include "host/tunnel_engines.h"
#include "host/unavailable_engines.h"
#include "host/xray/xray_engine.h"

namespace host {

// The engines of the Windows program: the Xray engine with its routes and firewall rules and
// AmneziaWG through its tunnel service; the engines this build does not carry yet answer
// through UnavailableEngines. The Mobile Hotspot is reached only through its interface, so its
// engine plugs in here alone.
class ProductionEngines {
 public:
  ProductionEngines(platform::Platform& platform, NativeLog& log)
      : unavailable_(log),
        routes_(platform, log),
        firewall_(platform, log),
        xray_(platform, log, routes_, firewall_, unavailable_.engines().hotspot),
        awg_(platform, log, routes_) {}

  TunnelEngines engines() {
    const TunnelEngines rest = unavailable_.engines();
    return TunnelEngines{xray_, rest.openvpn, awg_, rest.hotspot, routes_, firewall_};
  }
  XrayEngine& xray() { return xray_; }
  AwgEngine& awg() { return awg_; }
  Routes& routes() { return routes_; }
  LanShareFirewall& firewall() { return firewall_; }

 private:
  UnavailableEngines unavailable_;
  Routes routes_;
  LanShareFirewall firewall_;
  XrayEngine xray_;
  AwgEngine awg_;
};

}  // namespace host
