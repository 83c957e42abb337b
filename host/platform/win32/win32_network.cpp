// The real Windows side's routes, interfaces and name lookup (IP Helper and Winsock).
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include "host/platform/win32/win32_platform.h"

namespace host::platform {
namespace {

Ipv4Address FromInAddr(const IN_ADDR& address) { return ntohl(address.S_un.S_addr); }

IN_ADDR ToInAddr(Ipv4Address address) {
  IN_ADDR result{};
  result.S_un.S_addr = htonl(address);
  return result;
}

NET_LUID Luid(std::uint64_t value) {
  NET_LUID luid{};
  luid.Value = value;
  return luid;
}

// Builds an IPv4 row whatever row.family says, so it fits only rows of that family. CreateRoute
// and DeleteRoute share it, so that a route is described the same way when it is removed as when
// it was added.
MIB_IPFORWARD_ROW2 ToRow(const ForwardRow& row) {
  MIB_IPFORWARD_ROW2 native;
  // Must come before the assignments: it fills the fields not set below, such as the lifetimes,
  // with defaults Windows accepts.
  InitializeIpForwardEntry(&native);
  native.InterfaceLuid = Luid(row.interface_luid);
  native.InterfaceIndex = row.interface_index;
  native.DestinationPrefix.Prefix.si_family = AF_INET;
  native.DestinationPrefix.Prefix.Ipv4.sin_family = AF_INET;
  native.DestinationPrefix.Prefix.Ipv4.sin_addr = ToInAddr(row.destination);
  native.DestinationPrefix.PrefixLength = row.prefix_length;
  native.NextHop.si_family = AF_INET;
  native.NextHop.Ipv4.sin_family = AF_INET;
  native.NextHop.Ipv4.sin_addr = ToInAddr(row.next_hop);
  native.Metric = row.metric;
  native.Protocol = static_cast<NL_ROUTE_PROTOCOL>(row.protocol);
  return native;
}

}  // namespace

std::optional<BestRoute> Win32Platform::FindBestRoute(Ipv4Address destination) {
  SOCKADDR_INET target{};
  target.si_family = AF_INET;
  target.Ipv4.sin_family = AF_INET;
  target.Ipv4.sin_addr = ToInAddr(destination);
  MIB_IPFORWARD_ROW2 route{};
  SOCKADDR_INET source{};
  // The null LUID and index 0 leave the choice of interface to Windows. The source address has to
  // be received but is not used.
  const DWORD error = GetBestRoute2(nullptr, 0, nullptr, &target, 0, &route, &source);
  if (error != NO_ERROR) {
    // GetBestRoute2 returns its error instead of setting the last error, so it is stored here for
    // callers that read it there.
    SetLastError(error);
    return std::nullopt;
  }
  return BestRoute{route.InterfaceLuid.Value, route.InterfaceIndex,
                   FromInAddr(route.NextHop.Ipv4.sin_addr)};
}

// The Windows error code is handed straight back, with 0 for success; the last error is not set.
// DeleteRoute does the same.
std::uint32_t Win32Platform::CreateRoute(const ForwardRow& row) {
  MIB_IPFORWARD_ROW2 native = ToRow(row);
  return CreateIpForwardEntry2(&native);
}

std::uint32_t Win32Platform::DeleteRoute(const ForwardRow& row) {
  MIB_IPFORWARD_ROW2 native = ToRow(row);
  return DeleteIpForwardEntry2(&native);
}

// Copies the system's table into rows of our own. An empty table gives an empty list, and nothing
// is returned only when the call fails.
std::optional<std::vector<ForwardRow>> Win32Platform::ForwardTable(AddressFamily family) {
  const bool v4 = family == AddressFamily::kIpv4;
  PMIB_IPFORWARD_TABLE2 table = nullptr;
  if (GetIpForwardTable2(v4 ? AF_INET : AF_INET6, &table) != NO_ERROR) return std::nullopt;
  std::vector<ForwardRow> rows;
  rows.reserve(table->NumEntries);
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IPFORWARD_ROW2& native = table->Table[i];
    ForwardRow row;
    row.family = native.DestinationPrefix.Prefix.si_family == AF_INET ? AddressFamily::kIpv4
                                                                      : AddressFamily::kIpv6;
    row.interface_luid = native.InterfaceLuid.Value;
    row.interface_index = native.InterfaceIndex;
    row.prefix_length = native.DestinationPrefix.PrefixLength;
    row.metric = native.Metric;
    row.protocol = static_cast<std::uint32_t>(native.Protocol);
    // IPv6 rows keep the default destination and next hop, as those fields hold only IPv4
    // addresses. Their prefix length, metric and interface are still filled in.
    if (row.family == AddressFamily::kIpv4) {
      row.destination = FromInAddr(native.DestinationPrefix.Prefix.Ipv4.sin_addr);
      row.next_hop = FromInAddr(native.NextHop.Ipv4.sin_addr);
    }
    rows.push_back(row);
  }
  // The system allocated the table, so it must be freed with this call, after the last row is
  // copied.
  FreeMibTable(table);
  return rows;
}

std::optional<std::uint64_t> Win32Platform::InterfaceLuidFromAlias(const std::u16string& alias) {
  NET_LUID luid{};
  if (ConvertInterfaceAliasToLuid(reinterpret_cast<const wchar_t*>(alias.c_str()), &luid) !=
      NO_ERROR) {
    return std::nullopt;
  }
  return luid.Value;
}

std::optional<std::u16string> Win32Platform::InterfaceAliasFromLuid(std::uint64_t luid) {
  // Room for 256 characters and the closing NUL, the longest alias Windows allows.
  wchar_t alias[257] = {};
  const NET_LUID native = Luid(luid);
  if (ConvertInterfaceLuidToAlias(&native, alias, 257) != NO_ERROR) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(alias));
}

std::optional<IpInterfaceEntry> Win32Platform::Ipv4InterfaceEntry(std::uint64_t luid) {
  MIB_IPINTERFACE_ROW row;
  // Sets every field to a neutral value first; the family and LUID assigned next are the key for
  // the lookup, so they must come after it.
  InitializeIpInterfaceEntry(&row);
  row.Family = AF_INET;
  row.InterfaceLuid = Luid(luid);
  if (GetIpInterfaceEntry(&row) != NO_ERROR) return std::nullopt;
  return IpInterfaceEntry{row.Connected != FALSE, row.Metric};
}

// The LUID alone picks the interface, as the zeroed row leaves the index unset. Received octets
// come first in the result, sent ones second.
std::optional<InterfaceOctets> Win32Platform::InterfaceCounters(std::uint64_t luid) {
  MIB_IF_ROW2 row{};
  row.InterfaceLuid = Luid(luid);
  if (GetIfEntry2(&row) != NO_ERROR) return std::nullopt;
  return InterfaceOctets{row.InOctets, row.OutOctets};
}

// Asks for Winsock 2.2 and must succeed before ResolveIpv4 or the socket methods are used.
bool Win32Platform::StartWinsock() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

std::optional<std::vector<Ipv4Address>> Win32Platform::ResolveIpv4(const std::string& host) {
  ADDRINFOA hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps each address from being listed once per type.
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOA* results = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0) return std::nullopt;
  // Addresses keep the resolver's order. A failed lookup has already returned nothing, so callers
  // can tell it from an empty list.
  std::vector<Ipv4Address> addresses;
  for (const ADDRINFOA* item = results; item; item = item->ai_next) {
    if (item->ai_family != AF_INET || !item->ai_addr) continue;
    addresses.push_back(FromInAddr(reinterpret_cast<const sockaddr_in*>(item->ai_addr)->sin_addr));
  }
  // The addresses were copied by value, so the resolver's list can go.
  freeaddrinfo(results);
  return addresses;
}

}  // namespace host::platform
