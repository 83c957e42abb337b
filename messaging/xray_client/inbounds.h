#pragma once

#include <string>

#include "messaging/xray_client/model_values.h"

namespace messaging::xray_client {

// "inbounds": the application's own are socks and http proxies and a DNS forwarder, each on
// loopback or on "0.0.0.0" for the LAN share. Another listen address (or none) is refused as
// kListenBeyondLoopback; another protocol, or a forwarder to this machine, as a refused value.
Json Inbounds(const Json& value, const std::string& place);

// The members each inbound protocol's "settings" may carry, and an inbound's sniffing.
const Check& InboundSettings(const std::string& protocol);
const Check& Sniffing();

}  // namespace messaging::xray_client
