#pragma once

#include <optional>
#include <string>

#include "host/xray/xray_config.h"
#include "host/xray/xray_failure.h"

namespace host {

// What the core is given of a configuration that came over the channel. The application sends
// its own inbounds with a server's outbounds, routing and DNS (and the fast-connect balancer's
// observatory); its statistics API and policy are read by nothing in this program. The core's
// document is built fresh from those members only, so that a hostile text cannot add an API, a
// reverse bridge or anything else the elevated core would run.

// Why the configuration is not handed to the core at all: a routing or DNS entry that names an
// outside asset file ("ext:file.dat:tag", read from the program's folder by name), or an inbound
// that would listen beyond loopback other than the LAN-share form ("listen": "0.0.0.0"), for
// which alone the firewall is opened. Nothing when it may be.
std::optional<XrayFailure> CoreDocumentRefusal(const XrayJson& config);

// Whether any text or member name within `value` names an outside asset file.
bool NamesAssetFile(const XrayJson& value);

// The members of `config` the core is given, in this order, those it has: "inbounds" (only
// with `with_inbounds`), "outbounds", "routing", "dns", "burstObservatory".
XrayJson AllowedCoreMembers(const XrayJson& config, bool with_inbounds);

// The delay test's configuration as the core is given it: compact JSON of its allowed members
// without inbounds (a delay test needs none). Nothing for a text that is not a JSON object or
// names an asset file.
std::optional<std::string> PingCoreDocument(const std::string& text);

}  // namespace host
