#pragma once

#include <string>

#include "host/xray/xray_config.h"

namespace host::core_model {

// "inbounds" written afresh. They come over the channel: the program's own are socks and http
// proxies and a DNS forwarder, each on loopback, or on "0.0.0.0" for the LAN share. Another
// listen address is refused as kInboundBeyondLoopback; another protocol, or a forwarder to this
// machine, as a refused value. Throws Refused.
XrayJson Inbounds(const XrayJson& value, const std::string& place);

}  // namespace host::core_model
