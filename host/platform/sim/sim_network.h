#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/network_types.h"

namespace host::platform {

// The network side of the simulated Windows: interfaces, the IPv4 and IPv6 forward tables and
// a name resolver. Routes behave as IP Helper's do: a route needs an existing interface, a
// second route with the same destination, prefix, interface and next hop is refused as
// existing, and the best route is the longest matching prefix, then the lowest cost, over
// connected interfaces. Not thread-safe: SimWindows guards it.
class SimNetwork {
 public:
  struct Interface {
    std::uint64_t luid = 0;
    std::uint32_t index = 0;
    std::u16string alias;
    bool connected = true;
    std::uint32_t metric = 25;
    InterfaceOctets octets;
  };

  // Adds an interface, or replaces the one with that LUID.
  void AddInterface(Interface added);
  bool RemoveInterface(std::uint64_t luid);
  Interface* FindInterface(std::uint64_t luid);
  const Interface* FindInterfaceByAlias(const std::u16string& alias) const;

  // Puts a row into a table as the system would hold it, without the checks of CreateRoute
  // (routes the system or another program made); an IPv6 row only counts.
  void AddSystemRoute(const ForwardRow& row);
  std::uint32_t CreateRoute(const ForwardRow& row);
  std::uint32_t DeleteRoute(const ForwardRow& row);
  std::vector<ForwardRow> Table(AddressFamily family) const;
  std::optional<BestRoute> FindBestRoute(Ipv4Address destination) const;

  // Scripts the resolver: nothing makes the lookup of that name fail.
  void SetResolution(const std::string& host, std::optional<std::vector<Ipv4Address>> addresses);
  std::optional<std::vector<Ipv4Address>> Resolve(const std::string& host) const;

 private:
  std::vector<Interface> interfaces_;
  std::vector<ForwardRow> ipv4_;
  std::vector<ForwardRow> ipv6_;
  std::map<std::string, std::optional<std::vector<Ipv4Address>>> names_;
};

}  // namespace host::platform
