#pragma once

#include <string_view>

namespace app {

// True for a dotted-quad IPv4 address or an IPv6 address.
bool isIpAddressText(std::string_view text);

// True for an address with a prefix length within its family ("10.0.0.0/8", "fd00::/8"): the
// core matches such a range in an "ip" rule, never in a "domain" one.
bool isIpRangeText(std::string_view text);

// True for a text a resolver reads as an address of this machine or its local network
// (messaging/host_address.h): loopback, unspecified, private, shared, link-local, unique-local,
// multicast and reserved ranges, in every numeric spelling, also as IPv4 inside IPv6.
bool isLocalAddressText(std::string_view text);

}  // namespace app
