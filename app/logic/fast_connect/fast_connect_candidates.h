#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/data/models/login_rp.h"

namespace app {

// At most this many servers are measured in one fast-connect run.
inline constexpr std::size_t kMostFastConnectCandidates = 10;

// Copies of the servers marked for the provider ("test_isps" holds its icon code with the value
// true), from every protocol group whose icon equals the selected group's, in dashboard order,
// the first kMostFastConnectCandidates of them.
std::vector<VpnService> collectFastConnectCandidates(const Data& dashboard,
                                                     const Protocols& selectedProtocol,
                                                     const std::string& providerIconCode);

// Drops the AmneziaWG and OpenVPN servers, which cannot be measured.
void dropUnmeasurable(std::vector<VpnService>& candidates);

// The measured candidates by delay, fastest first; equal delays keep the candidate order.
// Failed measurements (-1) and candidates never measured are left out.
std::vector<VpnService> rankByDelay(const std::vector<VpnService>& candidates);

// Balancer mode: the first "metaData" item named "speed_check_type" has the value
// "observatory".
bool isBalancerMode(const Data* dashboard);

}  // namespace app
