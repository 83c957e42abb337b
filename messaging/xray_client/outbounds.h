#pragma once

#include <string>
#include <vector>

#include "messaging/xray_client/model_values.h"

namespace messaging::xray_client {

// An outbound protocol and the check of its "settings".
struct OutboundProtocol {
  std::string name;
  Check settings;
};

// vless, vmess, trojan, shadowsocks (their servers in a list or, flat, in the settings
// themselves), wireguard (the WARP templates), freedom (a redirect only to an outside address,
// or to the local network's DNS port; its TLS fragments), blackhole and dns (its rewrite only to
// an address that is not this machine), each with only a client's fields. A reverse bridge and
// freedom's own rules for private targets are refused.
const std::vector<OutboundProtocol>& OutboundProtocols();

// The members an outbound may carry besides its protocol's settings: tag, stream settings, mux.
const Check& OutboundTag();
const Check& Mux();

// The "outbounds" list written afresh, each outbound by its protocol; any other protocol (a
// loopback into the program's own inbounds among them) is refused at its "protocol". A
// "dialerProxy" names another outbound of the list, and no chain of them comes back to where it
// began. Throws Refused.
Json Outbounds(const Json& value, const std::string& place);

}  // namespace messaging::xray_client
