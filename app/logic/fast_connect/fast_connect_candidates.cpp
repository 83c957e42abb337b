/*
 * Picks the servers fast connect may try and orders them by measured delay, working on copies so
 * that the dashboard stays as it was. Ranking reads the delay stored in each candidate, so it has
 * to follow the measurement.
 */
#include "app/logic/fast_connect/fast_connect_candidates.h"

#include <algorithm>

namespace app {

std::vector<VpnService> collectFastConnectCandidates(const Data& dashboard,
                                                     const Protocols& selectedProtocol,
                                                     const std::string& providerIconCode) {
  std::vector<VpnService> found;
  if (!dashboard.services) return found;
  for (const auto& protocol : *dashboard.services) {
    if (protocol.icon != selectedProtocol.icon || !protocol.countries) continue;
    for (const auto& country : *protocol.countries) {
      if (!country.servers) continue;
      for (const auto& server : *country.servers) {
        if (!server.testIsps || !server.testIsps->isObject()) continue;
        const Json marks = server.testIsps->value();
        const auto mark = marks.find(providerIconCode);
        // Only the JSON value true counts as a mark; 1 or "true" does not.
        if (mark != marks.end() && mark->is_boolean() && mark->get<bool>()) found.push_back(server);
      }
    }
  }
  // The size test matters because resize would also grow a shorter list, filling it with
  // default-made servers. With 14 found, the first 10 stay.
  if (found.size() > kMostFastConnectCandidates) found.resize(kMostFastConnectCandidates);
  return found;
}

void dropUnmeasurable(std::vector<VpnService>& candidates) {
  std::erase_if(candidates, [](const VpnService& server) {
    return server.protocolType == ProtocolType::amneziawg_protocol ||
           server.protocolType == ProtocolType::openvpn_protocol;
  });
}

std::vector<VpnService> rankByDelay(const std::vector<VpnService>& candidates) {
  std::vector<VpnService> measured;
  for (const auto& server : candidates)
    if (server.ping && *server.ping != -1) measured.push_back(server);
  // Every entry has a delay after the filter above, so the comparison can dereference it. Delays
  // of 80, -1, 40 and 80 become 40, 80, 80, with the two equal ones in their former order.
  std::stable_sort(measured.begin(), measured.end(),
                   [](const VpnService& a, const VpnService& b) { return *a.ping < *b.ping; });
  return measured;
}

bool isBalancerMode(const Data* dashboard) {
  if (!dashboard || !dashboard->metaData) return false;
  for (const auto& item : *dashboard->metaData)
    if (item.name == "speed_check_type") return item.value == "observatory";
  return false;
}

}  // namespace app
