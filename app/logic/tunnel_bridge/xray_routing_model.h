#pragma once

#include "app/data/models/json_access.h"

namespace app {

// A server's "routing" rebuilt from what a client needs: its domain strategy and matcher, rules
// of only matching and target members (type, domain, ip, port, network, protocol, inboundTag,
// outboundTag, balancerTag) and balancers of a selector, a strategy and a fallback. Unknown
// members are dropped; a rule's webhook, an asset file and every value not of its kind are
// refused (UnsafeServerConfigError).
Json modelRouting(const Json& value);

// A server's "dns" rebuilt from what a client needs: servers as addresses or host names (an
// object form with its port, domains and expected addresses), "hosts" mapping domain matchers
// only to outside addresses, and the query options. Unknown members are dropped; anything else
// is refused (UnsafeServerConfigError).
Json modelDns(const Json& value);

}  // namespace app
