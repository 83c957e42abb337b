#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/platform/network_types.h"

namespace host {

// A dotted IPv4 address as InetPton reads it: four decimal numbers of at most 255, nothing
// else. Anything else (a name, an IPv6 address, a short form) gives nothing.
std::optional<platform::Ipv4Address> ParseDottedIpv4(std::string_view text);

std::string FormatDottedIpv4(platform::Ipv4Address address);

}  // namespace host
