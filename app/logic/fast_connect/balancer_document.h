#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/data/models/vpn_service.h"

namespace app {

// Draws an index in [0, n) uniformly; injected so that tests can seed it.
using PickIndex = std::function<std::size_t(std::size_t n)>;

// The one server fast connect's balancer mode connects to: the first candidate with a routing
// rule (else the first), whose Xray configuration becomes one document holding every
// candidate's proxy outbound (tagged "proxy-<id>") behind a balancer with a burst observatory,
// so that the Xray core picks the server. Nothing when no candidate is left after the ones
// "ready to apply" are dropped.
std::optional<VpnService> buildBalancerService(std::vector<VpnService> candidates,
                                               const std::optional<PingConfig>& pingConfig,
                                               const std::string& connectivityCheckUrl,
                                               const PickIndex& pickIndex);

}  // namespace app
