#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/data/models/json_access.h"

namespace app {

// A V2Ray server's Xray configuration: made from its "authorization_string" while the dashboard
// is read, completed by the configuration builder before a connect.
struct V2rayCoreConfig {
  // A whole Xray configuration object or a bare list of outbounds. Read from a dashboard it stays
  // in the parsed document until a connect writes it out.
  RawJson customOutbounds;
  // A "routing" object to use when the configuration has none.
  std::optional<RawJson> customRouting;
  // The fast-connect balancer's "burstObservatory", written by the application from its own
  // settings. The core fetches its URLs from the elevated process, so an observatory is never
  // taken from a server's configuration; never read from or written to JSON.
  std::optional<Json> observatory;

  // forRunning false: {"customOutbounds", "customRouting" (only when set)}, each as JSON text.
  // forRunning true: the decoded configuration when it is an object, else {"outbounds": list}.
  Json toJson(bool forRunning = false) const;

  bool operator==(const V2rayCoreConfig&) const = default;
};

// A record whose customOutbounds is `value`; nothing when it cannot be written as JSON text.
std::optional<V2rayCoreConfig> wrapCustomFieldToV2rayCore(const RawJson& value);

// The dashboard's "pingConfig": the settings of the fast-connect balancer.
struct PingConfig {
  std::optional<std::string> destination;
  std::optional<std::string> connectivity;
  std::optional<std::string> interval;
  std::optional<std::string> timeout;
  std::optional<std::string> balancerStrategyType;
  std::optional<std::int64_t> sampling;

  static PingConfig fromJson(const Json& object);
  static PingConfig fromFast(const json::FastValue& object);
  // Only the values that are set.
  Json toJson() const;

  bool operator==(const PingConfig&) const = default;
};

}  // namespace app
