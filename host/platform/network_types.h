#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host::platform {

// An IPv4 address as a number: 10.0.0.1 is 0x0A000001.
using Ipv4Address = std::uint32_t;

enum class AddressFamily { kIpv4, kIpv6 };

// The fields of a forward-table row (MIB_IPFORWARD_ROW2) that the tunnel logic sets or reads.
// For an IPv6 row only the family, interface and prefix length are filled in.
struct ForwardRow {
  AddressFamily family = AddressFamily::kIpv4;
  std::uint64_t interface_luid = 0;
  std::uint32_t interface_index = 0;
  Ipv4Address destination = 0;
  std::uint8_t prefix_length = 0;
  Ipv4Address next_hop = 0;
  std::uint32_t metric = 0;
  std::uint32_t protocol = 0;

  friend bool operator==(const ForwardRow&, const ForwardRow&) = default;
};

// The route Windows would take to an address (GetBestRoute2).
struct BestRoute {
  std::uint64_t interface_luid = 0;
  std::uint32_t interface_index = 0;
  Ipv4Address next_hop = 0;
};

// The IPv4 entry of an interface (GetIpInterfaceEntry).
struct IpInterfaceEntry {
  bool connected = false;
  std::uint32_t metric = 0;
};

// The octet counters of an interface row (GetIfEntry2).
struct InterfaceOctets {
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
};

// MIB_IPPROTO_NETMGMT: a route made by network management.
inline constexpr std::uint32_t kRouteProtocolNetMgmt = 3;
// ERROR_OBJECT_ALREADY_EXISTS, as route creation reports a route that exists.
inline constexpr std::uint32_t kRouteExistsError = 5010;
// STILL_ACTIVE: the exit code read from a process that has not ended.
inline constexpr std::uint32_t kStillActiveExitCode = 259;

}  // namespace host::platform
