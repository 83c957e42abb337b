#pragma once

#include <set>
#include <string>

#include "app/data/models/json_access.h"

namespace app {

// An outbound's "streamSettings" rebuilt from what a client connection needs: the transport
// (tcp/raw, ws, grpc, http/h2, xhttp/splithttp, httpupgrade) with its known settings, the
// security (none, tls, reality) with its known fields, and the safe socket options. A
// certificate is taken only as inline PEM content; a certificate or key file, a key log, a
// local socket transport, a listener's proxy protocol and a dialer proxy to a tag outside
// `tags` (or to the outbound itself, `ownTag`) are refused. Throws UnsafeServerConfigError.
Json modelStreamSettings(const Json& value, const std::set<std::string>& tags,
                         const std::string& ownTag);

}  // namespace app
