#pragma once

#include <string>
#include <vector>

#include "messaging/xray_client/model_values.h"

namespace messaging::xray_client {

// A transport: the names "network" may give it and the member that holds its settings.
struct Transport {
  std::vector<std::string> networks;
  std::string settings_member;
  Check settings;
};

// The transports a client connection uses: tcp (raw), ws (websocket), grpc (gun), http (h2),
// xhttp (splithttp) and httpupgrade, with the fields each reads.
const std::vector<Transport>& Transports();

// The securities: "none", and "tls"/"reality" with their settings members.
const std::vector<Transport>& Securities();

// Socket options: mark, fast open, keep-alive times, no-delay, multipath, domain strategy and a
// "dialerProxy" tag (which outbound it names is judged with the whole list, see outbounds.h). A
// listener's proxy protocol is refused; the rest (interface, custom options, tproxy) dropped.
const Check& SocketOptions();

// An outbound's "streamSettings": the transport and security named and the settings members of
// every transport and security above, each through its check, and the socket options.
// Certificates only as inline PEM content: "certificateFile", "keyFile", "masterKeyLog", a
// domain socket network and its settings are refused.
const Check& StreamSettings();

}  // namespace messaging::xray_client
