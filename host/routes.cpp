/*
 * Pins chosen servers to the path that reaches them now, and reads the system's route tables to
 * pick an uplink and to report on the tunnel adapter. ResolveIpv4Addresses yields the dotted text
 * that AddServerExclusionRoute parses, and the routes secured there wait in recorded_ until
 * RemoveServerExclusionRoutes deletes them. The mutex guards that record alone; the uplink choice
 * and the report read live tables without it.
 */
#include "host/routes.h"

#include <algorithm>
#include <cstdio>

#include "host/ipv4_text.h"
#include "host/text.h"

namespace host {

using platform::AddressFamily;
using platform::ForwardRow;

bool Routes::AddServerExclusionRoute(const std::string& address) {
  const auto destination = ParseDottedIpv4(address);
  if (!destination) return false;
  // Answers for the moment of the call, so call this before wider tunnel routes go in, or the
  // tunnel itself may be the best route.
  const auto best = platform_.FindBestRoute(*destination);
  if (!best) return false;

  ForwardRow row;
  row.family = AddressFamily::kIpv4;
  row.interface_luid = best->interface_luid;
  row.interface_index = best->interface_index;
  row.destination = *destination;
  // The longest IPv4 prefix wins over a default or half-space route whatever their metrics.
  row.prefix_length = 32;
  row.next_hop = best->next_hop;
  row.metric = 1;
  row.protocol = platform::kRouteProtocolNetMgmt;

  const std::uint32_t error = platform_.CreateRoute(row);
  // A repeated call for one address records a second row, and a route that existed beforehand is
  // deleted with the rest later.
  if (error == 0 || error == platform::kRouteExistsError) {
    std::lock_guard lock(mutex_);
    recorded_.push_back(row);
    return true;
  }
  log_.Enqueue("[orvanta/net] server exclusion /32 for " + address + " failed, error " +
               std::to_string(error));
  return false;
}

void Routes::RemoveServerExclusionRoutes() {
  std::lock_guard lock(mutex_);
  for (const auto& row : recorded_) platform_.DeleteRoute(row);
  recorded_.clear();
}

std::vector<std::string> Routes::ResolveIpv4Addresses(const std::string& host) {
  if (host.empty()) return {};
  if (ParseDottedIpv4(host)) return {host};
  std::vector<std::string> addresses;
  const auto resolved = platform_.ResolveIpv4(host);
  if (!resolved) return addresses;
  for (const auto address : *resolved) {
    std::string text = FormatDottedIpv4(address);
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end())
      addresses.push_back(std::move(text));
  }
  return addresses;
}

std::u16string Routes::PhysicalUplinkAlias(const std::u16string& excluded) {
  std::optional<std::uint64_t> excluded_luid;
  // An alias that cannot be resolved leaves this empty, and then no interface is left out.
  if (!excluded.empty()) excluded_luid = platform_.InterfaceLuidFromAlias(excluded);

  const auto table = platform_.ForwardTable(AddressFamily::kIpv4);
  if (!table) return {};
  const ForwardRow* best = nullptr;
  std::uint32_t best_cost = 0;
  for (const auto& row : *table) {
    if (row.prefix_length != 0 || row.family != AddressFamily::kIpv4) continue;
    if (excluded_luid && row.interface_luid == *excluded_luid) continue;
    const auto entry = platform_.Ipv4InterfaceEntry(row.interface_luid);
    if (!entry || !entry->connected) continue;
    const std::uint32_t cost = row.metric + entry->metric;  // unsigned, as Windows adds them
    // A tie keeps the earlier row. Row metric 0 on an interface of metric 25 costs 25 and beats 10
    // + 20 = 30.
    if (!best || cost < best_cost) {
      best = &row;
      best_cost = cost;
    }
  }
  if (!best) return {};
  return platform_.InterfaceAliasFromLuid(best->interface_luid).value_or(std::u16string());
}

std::string Routes::TunnelRoutesReport() {
  const auto tunnel = platform_.InterfaceLuidFromAlias(Utf8ToUtf16(kTunnelAdapterAlias));
  if (!tunnel) return "adapter not present";
  unsigned count = 0;
  std::string entries;
  for (const auto family : {AddressFamily::kIpv4, AddressFamily::kIpv6}) {
    const auto table = platform_.ForwardTable(family);
    if (!table) continue;
    for (const auto& row : *table) {
      if (row.interface_luid != *tunnel) continue;
      ++count;
      // Length 1 counts as a default too, since two such halves cover the whole address space:
      // they show as "default: v4/1 v4/1".
      if (row.prefix_length <= 1) {
        char entry[32];
        std::snprintf(entry, sizeof entry, " %s/%u", family == AddressFamily::kIpv4 ? "v4" : "v6",
                      static_cast<unsigned>(row.prefix_length));
        entries += entry;
      }
    }
  }
  std::string report = "routes=" + std::to_string(count);
  if (!entries.empty()) return report + " default:" + entries;
  return report + " NO DEFAULT ROUTE (nothing is steered into the tunnel)";
}

std::vector<ForwardRow> Routes::Recorded() {
  std::lock_guard lock(mutex_);
  return recorded_;
}

}  // namespace host
