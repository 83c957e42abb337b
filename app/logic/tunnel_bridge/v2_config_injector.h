#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/models/json_access.h"
#include "app/data/models/v2ray_core_config.h"
#include "app/data/models/vpn_service.h"
#include "app/logic/tunnel_bridge/ip_address_text.h"

namespace app {

class Context;

// A server that carries no Xray configuration cannot be connected through Xray.
class MissingCoreConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Completes a server's Xray configuration for a connect: local proxy inbounds, routing, the
// user's DNS preset with its local DNS inbound, the user's domain rules with their block and
// direct outbounds, and the statistics API. The document is built fresh: of the server's
// configuration only its outbounds, routing and DNS are taken (server_config_reduction.h).
class V2ConfigInjector {
 public:
  explicit V2ConfigInjector(Context& ctx) : ctx_(ctx) {}

  // The completed configuration (the whole document in customOutbounds, no customRouting), or
  // the server's own one reduced to its client members when completing fails (a routing or DNS
  // that names an asset file makes it fail). Throws MissingCoreConfigError for a server
  // without a configuration.
  V2rayCoreConfig applyStyles(VpnService& server);

  // The server's configuration, its customRouting first replaced (on the server itself) by the
  // dashboard's global routing entry that the server names. Throws MissingCoreConfigError for a
  // server without a configuration.
  V2rayCoreConfig applyV2rayRemoteConfig(VpnService& server);

  // With domain rules on, a list of outbounds gains a "block" (blackhole) and a "direct"
  // (freedom) outbound unless it has them; null stays null. Throws JsonTypeError for anything
  // else and for an outbound that is not an object.
  Json injectV2rayBlockOutboundRule(Json outbounds);

  // With domain rules on and at least one stored rule, puts the rules for the stored domains
  // (and, in a rule of their own, the stored IP addresses) at the front of "rules". Throws
  // JsonTypeError for a routing that is not an object or null, or "rules" that is not a list.
  Json injectV2rayDomainRuleSet(Json routing);

  // The host of a domain rule's text: https://www.example.org gives example.org.
  static std::string _normalizeDomain(std::string_view text);

 private:
  struct RuleTargets {
    std::vector<std::string> domains;  // "domain:" and the host
    std::vector<std::string> ips;      // IPv4 and IPv6 addresses, as stored
  };

  Json complete(const V2rayCoreConfig& cfg);
  RuleTargets storedRuleTargets();

  Context& ctx_;
};

}  // namespace app
