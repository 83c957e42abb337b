#pragma once

#include "messaging/xray_client/model_values.h"

namespace messaging::xray_client {

// The Xray client document written afresh from the model: the members, in this order, those it
// has (a null one counts as missing): "inbounds" (only `with_inbounds`), "outbounds", "routing",
// "dns", "burstObservatory". Everything else (api, stats, policy, log, reverse, observatory,
// fakedns, transport, ...) is left out: each side adds its own. Throws Refused.
Json Document(const Json& value, bool with_inbounds);

// One of those members written afresh at its own name. Throws Refused (kValue at `name` for a
// member the model does not know).
Json DocumentMember(const std::string& name, const Json& value);

}  // namespace messaging::xray_client
