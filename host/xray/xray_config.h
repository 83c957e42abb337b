#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace host {

using XrayJson = nlohmann::ordered_json;

// The port of the first "socks" or "socks5" inbound that has an integer port or a port text
// (its leading decimal digits, after blanks and a sign; 0 without digits). 0 when none. The
// value is returned whole, so that a caller can refuse one outside 1-65535.
std::int64_t FindSocksInboundPort(const XrayJson& config);

// The smallest integer "mtu" of 576 or more among the wireguard outbounds, when smaller than
// `fallback`; otherwise `fallback`.
std::int32_t WireguardOutboundMtu(const XrayJson& config, std::int32_t fallback);

// The integer ports of the inbounds that listen on "0.0.0.0", in order.
std::vector<std::int32_t> LanSharePorts(const XrayJson& config);

// The configuration completed for TUN mode, built fresh: the core's document of `config`
// (BuildCoreDocument in core_document.h; empty for a refused one, which the engine never
// completes) with the TUN inbound appended to "inbounds", and "log" {"loglevel":"none"}.
XrayJson CompleteForTun(const XrayJson& config, const std::optional<std::string>& dns1,
                        const std::optional<std::string>& dns2, const std::string& uplink_alias);

// The delay in a delay-test answer: the number before the first ":", or nothing.
std::optional<std::int32_t> ParsePingAnswer(const std::string& answer);

}  // namespace host
