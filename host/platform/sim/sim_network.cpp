/*
 * Keeps the simulated interfaces and forward tables in plain vectors and answers route and name
 * queries from them. Every IPv4 row is tied to an interface by LUID, so creating a route first
 * looks its interface up, and removing an interface sweeps its rows from both tables. The
 * best-route search joins each IPv4 row with its interface again to learn whether it is connected
 * and what metric it adds. Creating, deleting and searching work on the IPv4 table alone, while
 * IPv6 rows are just stored and listed. The resolver is a separate map that shares nothing with
 * the routes.
 */
#include "host/platform/sim/sim_network.h"

#include <algorithm>

#include "host/platform/sim/sim_errors.h"

namespace host::platform {
namespace {

// The metric and the interface index take no part, so two rows that differ only in metric count as
// the same route.
bool SameRoute(const ForwardRow& a, const ForwardRow& b) {
  return a.destination == b.destination && a.prefix_length == b.prefix_length &&
         a.interface_luid == b.interface_luid && a.next_hop == b.next_hop;
}

Ipv4Address Mask(std::uint8_t prefix_length) {
  // A /0 is handled apart because shifting a 32-bit value by 32 is undefined; a /24 shifts by 8
  // and gives 0xFFFFFF00.
  return prefix_length == 0 ? 0 : ~Ipv4Address{0} << (32 - prefix_length);
}

}  // namespace

void SimNetwork::AddInterface(Interface interface) {
  // Replacing goes through removal, so the routes of the former interface with this LUID are
  // dropped as well.
  RemoveInterface(interface.luid);
  interfaces_.push_back(std::move(interface));
}

bool SimNetwork::RemoveInterface(std::uint64_t luid) {
  const auto before = interfaces_.size();
  std::erase_if(interfaces_, [&](const Interface& i) { return i.luid == luid; });
  // Windows drops the routes of an interface that goes away.
  std::erase_if(ipv4_, [&](const ForwardRow& r) { return r.interface_luid == luid; });
  std::erase_if(ipv6_, [&](const ForwardRow& r) { return r.interface_luid == luid; });
  return interfaces_.size() != before;
}

// The pointer leads into the vector and holds only until an interface is added or removed.
SimNetwork::Interface* SimNetwork::FindInterface(std::uint64_t luid) {
  auto it = std::find_if(interfaces_.begin(), interfaces_.end(),
                         [&](const Interface& i) { return i.luid == luid; });
  return it == interfaces_.end() ? nullptr : &*it;
}

const SimNetwork::Interface* SimNetwork::FindInterfaceByAlias(const std::u16string& alias) const {
  auto it = std::find_if(interfaces_.begin(), interfaces_.end(),
                         [&](const Interface& i) { return i.alias == alias; });
  return it == interfaces_.end() ? nullptr : &*it;
}

void SimNetwork::AddSystemRoute(const ForwardRow& row) {
  (row.family == AddressFamily::kIpv4 ? ipv4_ : ipv6_).push_back(row);
}

std::uint32_t SimNetwork::CreateRoute(const ForwardRow& row) {
  if (row.family != AddressFamily::kIpv4 || row.prefix_length > 32) {
    return sim_error::kInvalidParameter;
  }
  const Interface* interface = FindInterface(row.interface_luid);
  // LUID and index must name the same interface; a row whose index disagrees is refused as if the
  // interface did not exist.
  if (!interface || interface->index != row.interface_index) return sim_error::kNotFound;
  if (std::any_of(ipv4_.begin(), ipv4_.end(),
                  [&](const ForwardRow& r) { return SameRoute(r, row); }))
    return kRouteExistsError;
  ipv4_.push_back(row);
  return 0;
}

std::uint32_t SimNetwork::DeleteRoute(const ForwardRow& row) {
  // The row's metric need not match the stored one, since SameRoute ignores it.
  auto it = std::find_if(ipv4_.begin(), ipv4_.end(),
                         [&](const ForwardRow& r) { return SameRoute(r, row); });
  if (it == ipv4_.end()) return sim_error::kNotFound;
  ipv4_.erase(it);
  return 0;
}

std::vector<ForwardRow> SimNetwork::Table(AddressFamily family) const {
  return family == AddressFamily::kIpv4 ? ipv4_ : ipv6_;
}

std::optional<BestRoute> SimNetwork::FindBestRoute(Ipv4Address destination) const {
  const ForwardRow* best = nullptr;
  std::uint64_t best_cost = 0;
  for (const auto& row : ipv4_) {
    const Interface* interface = nullptr;
    for (const auto& i : interfaces_)
      if (i.luid == row.interface_luid) interface = &i;
    // A system row may name an interface that was never added, because AddSystemRoute checks
    // nothing; such a row is passed over.
    if (!interface || !interface->connected) continue;
    const Ipv4Address mask = Mask(row.prefix_length);
    if ((destination & mask) != (row.destination & mask)) continue;
    // The sum is taken in 64 bits so that two large metrics cannot wrap round to a low cost.
    const std::uint64_t cost = std::uint64_t{row.metric} + interface->metric;
    if (!best || row.prefix_length > best->prefix_length ||
        (row.prefix_length == best->prefix_length && cost < best_cost)) {
      best = &row;
      best_cost = cost;
    }
  }
  if (!best) return std::nullopt;
  return BestRoute{best->interface_luid, best->interface_index, best->next_hop};
}

void SimNetwork::SetResolution(const std::string& host,
                               std::optional<std::vector<Ipv4Address>> addresses) {
  names_[host] = std::move(addresses);
}

std::optional<std::vector<Ipv4Address>> SimNetwork::Resolve(const std::string& host) const {
  auto it = names_.find(host);
  // A name that was never scripted fails just as one scripted with nothing does.
  if (it == names_.end()) return std::nullopt;
  return it->second;
}

}  // namespace host::platform
