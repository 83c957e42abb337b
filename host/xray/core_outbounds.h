#pragma once

#include <string>

#include "host/xray/xray_config.h"

namespace host::core_model {

// The "outbounds" list written afresh, each outbound by its protocol (vless, vmess, trojan,
// shadowsocks, wireguard, freedom, blackhole) with only a client's fields: no reverse bridge, a
// freedom outbound without final rules and redirected only to a public address, no loopback
// outbound, no other protocol. Server addresses never name this machine. Throws Refused.
XrayJson Outbounds(const XrayJson& value, const std::string& place);

}  // namespace host::core_model
