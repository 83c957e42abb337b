#pragma once

#include "app/data/models/json_access.h"

namespace app {

// A server's outbounds, routing and DNS, and the application's own observatory, written afresh
// by the Xray client model (messaging/xray_client/), the same the Windows program checks the
// document with. What the model refuses is thrown as UnsafeServerConfigError (AssetFileError
// for an asset file), its message naming the place.
Json modelOutbounds(const Json& list);
Json modelRouting(const Json& value);
Json modelDns(const Json& value);
Json modelObservatory(const Json& value);

}  // namespace app
