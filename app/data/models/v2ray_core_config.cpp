/*
 * Writes a V2Ray configuration in its stored or running form, wraps a raw value into one, and
 * reads and writes the balancer's ping settings.
 */
#include "app/data/models/v2ray_core_config.h"

#include "app/data/models/json_access_fast.h"

namespace app {

Json V2rayCoreConfig::toJson(bool forRunning) const {
  // In the stored form each member is a string that holds JSON text, so a reader has to parse it a
  // second time.
  if (!forRunning) {
    Json out = Json::object();
    out["customOutbounds"] = customOutbounds.dump();
    if (customRouting) out["customRouting"] = customRouting->dump();
    return out;
  }
  Json decoded = customOutbounds.value();
  // An object passes through as a whole configuration. Anything else goes under "outbounds", so
  // [a] becomes {"outbounds": [a]}. Neither customRouting nor observatory is added to this running
  // form.
  if (decoded.is_object()) return decoded;
  Json out = Json::object();
  out["outbounds"] = std::move(decoded);
  return out;
}

std::optional<V2rayCoreConfig> wrapCustomFieldToV2rayCore(const RawJson& value) {
  // Refused here, so that toJson does not later have to dump a value that has no JSON text.
  if (!value.encodable()) return std::nullopt;
  return V2rayCoreConfig{value, std::nullopt};
}

template <class V>
static PingConfig readPingConfig(const V& object) {
  json::requireObject(object, "pingConfig");
  PingConfig p;
  p.destination = json::optString(object, "destination");
  p.connectivity = json::optString(object, "connectivity");
  p.interval = json::optString(object, "interval");
  p.timeout = json::optString(object, "timeout");
  p.balancerStrategyType = json::optString(object, "balancer_strategy_type");
  p.sampling = json::optInt(object, "sampling");
  return p;
}

Json PingConfig::toJson() const {
  Json out = Json::object();
  if (destination) out["destination"] = *destination;
  if (connectivity) out["connectivity"] = *connectivity;
  if (interval) out["interval"] = *interval;
  if (timeout) out["timeout"] = *timeout;
  if (balancerStrategyType) out["balancer_strategy_type"] = *balancerStrategyType;
  if (sampling) out["sampling"] = *sampling;
  return out;
}

PingConfig PingConfig::fromJson(const Json& object) { return readPingConfig(object); }

PingConfig PingConfig::fromFast(const json::FastValue& object) { return readPingConfig(object); }

}  // namespace app
