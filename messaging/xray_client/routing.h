#pragma once

#include <string>

#include "messaging/xray_client/model_values.h"

namespace messaging::xray_client {

// A routing rule: its matching members (domains, addresses, ports, networks, sources, users,
// inbound tags, protocols, local addresses and ports, request attributes, processes) and its
// target (an outbound or a balancer); a webhook is refused. No condition is dropped: a rule
// without one would match more than it says.
const Check& RoutingRule();

// "routing": its domain strategy and matcher, rules and balancers of a selector, a known
// strategy and a fallback.
const Check& Routing();

// A DNS server: an address or a domain name that is not this machine, the core's "localhost"
// (its name for the system's resolver, which fetches from no address of the document's choosing)
// or the device's own address; never a URL or a port of its own (the object form has "port").
const Check& DnsServer();

// "dns": servers, "hosts" mapping domain entries only to outside addresses or domain names, and
// the query options.
const Check& Dns();

}  // namespace messaging::xray_client
