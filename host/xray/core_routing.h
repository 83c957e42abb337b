#pragma once

#include <string>

#include "host/xray/xray_config.h"

namespace host::core_model {

// "routing" written afresh: rules with their matching and target fields only (no webhook),
// balancers with a known strategy. Throws Refused.
XrayJson Routing(const XrayJson& value, const std::string& place);

// "dns" written afresh: servers as addresses (never this machine), "hosts" mapping domain
// entries to public addresses or domain names only. Throws Refused.
XrayJson Dns(const XrayJson& value, const std::string& place);

// "burstObservatory" written afresh: the balancer's subjects and a probe to a public http(s)
// address. Throws Refused.
XrayJson BurstObservatory(const XrayJson& value, const std::string& place);

}  // namespace host::core_model
