#pragma once

#include "app/data/models/json_access.h"

namespace app {

// A server's list of outbounds rebuilt from what a client connection needs, per protocol:
// vless, vmess, trojan and shadowsocks servers with their users, freedom (a redirect only to an
// address outside this machine and its network, its TLS fragments), blackhole, dns, and the
// wireguard outbound of the WARP templates; each with its stream settings (xray_stream_model.h)
// and multiplexing. Unknown members are dropped. Refused (UnsafeServerConfigError): any other
// protocol (a loopback into the program's own inbounds among them), a reverse bridge, freedom's
// own rules for private targets, and every value that is not of its kind.
Json modelOutbounds(const Json& list);

}  // namespace app
