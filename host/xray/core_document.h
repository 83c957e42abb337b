#pragma once

#include <optional>
#include <string>

#include "host/xray/xray_config.h"
#include "host/xray/xray_failure.h"

namespace host {

// What the core is given of a configuration that came over the channel. The application sends
// its own inbounds with a server's outbounds, routing and DNS (and the fast-connect balancer's
// observatory); its statistics API and policy are read by nothing in this program. The core's
// document is written afresh, field by field, from the Xray client model the application built
// it with (messaging/xray_client/), checked here again on this side's own copy: unknown members
// are dropped, and a value that would have the elevated core open a file, a socket path, a URL,
// a listener, a reverse bridge or an outside asset refuses the whole configuration.
struct CoreDocument {
  // The members, in this order, those the configuration has: "inbounds" (only when asked for),
  // "outbounds", "routing", "dns", "burstObservatory". Empty when refused.
  XrayJson document = XrayJson::object();
  // Why the configuration is not handed to the core, with the place of the value.
  std::optional<XrayError> refusal;
};

CoreDocument BuildCoreDocument(const XrayJson& config, bool with_inbounds);

// BuildCoreDocument's refusal for the whole configuration (inbounds included).
std::optional<XrayError> CoreDocumentRefusal(const XrayJson& config);

// The delay test's configuration as the core is given it: compact JSON of its document
// without inbounds (a delay test needs none). Nothing for a text that is not a JSON object or
// that is refused.
std::optional<std::string> PingCoreDocument(const std::string& text);

}  // namespace host
