#pragma once

#include <optional>
#include <string_view>

#include "app/core/utils/json_errors.h"
#include "app/data/models/json_access.h"
#include "app/data/models/v2ray_core_config.h"
#include "app/logic/tunnel_bridge/xray_model_values.h"

namespace app {

// A server's Xray configuration is taken only for what a client needs from it: its outbounds,
// its routing and its DNS, each rebuilt from the client model (xray_client_model.h), never
// kept whole. Inbounds, the API, statistics, policy, reverse
// proxies and the log are the program's own: the core runs elevated, and a server's inbound,
// reverse bridge, file or socket would open the user's machine and local network to others.

// Whether any text or member name within `value` names an outside asset file.
bool namesAssetFile(const Json& value);

// Throws AssetFileError when namesAssetFile(value).
void refuseAssetFiles(const Json& value);

// The members "outbounds", "routing" and "dns" of a whole configuration, those it has (a null
// one counts as missing), in that order, each rebuilt by clientMember; nothing else. Throws
// UnsafeServerConfigError (AssetFileError for an asset file anywhere in them).
Json clientMembers(const Json& whole);

// One of those members rebuilt from the client model. Throws UnsafeServerConfigError.
Json clientMember(std::string_view key, const Json& value);

// The fast-connect balancer's "burstObservatory" rebuilt from the members the application
// writes, each of the kind it writes; nothing for any other shape.
std::optional<Json> balancerObservatory(const Json& value);

// The server's configuration as it may still be sent when completing it failed: a whole
// configuration keeps only its client members, a list of outbounds and the backend's routing
// are rebuilt too. Throws UnsafeServerConfigError for what the model refuses.
V2rayCoreConfig reducedServerConfig(const V2rayCoreConfig& config);

}  // namespace app
