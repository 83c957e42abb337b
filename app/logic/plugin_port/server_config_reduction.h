#pragma once

#include <optional>

#include "app/core/utils/json_errors.h"
#include "app/data/models/json_access.h"
#include "app/data/models/v2ray_core_config.h"

namespace app {

// A server's Xray configuration is taken only for what a client needs from it: its outbounds,
// its routing and its DNS. Inbounds, the API, statistics, policy, reverse proxies and the log
// are the program's own: the core runs elevated, and a server's inbound or reverse bridge would
// open the user's machine and local network to others.

// A routing rule or DNS entry that names an outside asset file ("ext:file.dat:tag" and its
// "ext-ip:"/"ext-domain:" forms): the core would read a file of the server's choosing.
class AssetFileError : public JsonTypeError {
 public:
  using JsonTypeError::JsonTypeError;
};

// Whether any text or member name within `value` names an outside asset file.
bool namesAssetFile(const Json& value);

// Throws AssetFileError when namesAssetFile(value).
void refuseAssetFiles(const Json& value);

// The members "outbounds", "routing" and "dns" of a whole configuration, those it has, in that
// order; nothing else.
Json clientMembers(const Json& whole);

// The fast-connect balancer's "burstObservatory" rebuilt from the members the application
// writes, each of the kind it writes; nothing for any other shape.
std::optional<Json> balancerObservatory(const Json& value);

// The server's configuration as it may still be sent when completing it failed: a whole
// configuration keeps only its client members, and a routing or DNS that names an asset file
// is left out. Never throws for any JSON value.
V2rayCoreConfig reducedServerConfig(const V2rayCoreConfig& config);

}  // namespace app
