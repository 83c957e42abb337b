#pragma once

#include "app/data/models/json_access.h"

namespace app {

// The default inbounds: a SOCKS proxy on 127.0.0.1:10808 and an HTTP proxy on 10809. Each call
// returns a fresh value, so nothing one build adds can reach the next.
Json v2rayInBound();

// The default routing: every port to the "proxy" outbound. A fresh value on each call.
Json v2Routing();

// The hosts override written into every DNS preset and into the "dns" member the builder adds.
Json builtInDnsHosts();

}  // namespace app
