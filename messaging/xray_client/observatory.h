#pragma once

#include "messaging/xray_client/model_values.h"

namespace messaging::xray_client {

// An http(s) URL whose host is a domain name or a public address: the balancer's probe.
Check ProbeUrl();

// "burstObservatory": the balancer's subjects and a probe to a public http(s) address (an empty
// connectivity check: none).
const Check& BurstObservatory();

}  // namespace messaging::xray_client
