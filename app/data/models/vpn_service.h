#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/constant/enums.h"
#include "app/core/utils/compact_text.h"
#include "app/data/models/json_access.h"
#include "app/data/models/model_reading.h"
#include "app/data/models/v2ray_core_config.h"

namespace app {

namespace json {
class KeyTable;
template <const KeyTable& Keys>
class FastMembers;
}  // namespace json

// TLS server name used when a server gives none.
inline constexpr const char* kDefaultSni = "www.speedtest.net";

// A server's transport settings. A server's texts are CompactText: thousands of servers keep
// them.
struct Config {
  std::optional<bool> requiredPfs;
  std::optional<CompactText> sni;  // kDefaultSni when the server gives none
  std::optional<CompactText> ruleId;
  std::optional<bool> memoryLimit;
  std::optional<CompactText> host;
  std::optional<CompactText> serverCertKey;
  std::optional<RawJson> routing;  // absent when it cannot be written as JSON text
  // The server's Xray configuration, made while a V2Ray server is read; never read from or
  // written to JSON.
  std::optional<V2rayCoreConfig> coreConfig;

  static Config fromJson(const Json& object);
  static Config fromFast(const json::FastValue& object);
  Json toJson() const;
  bool operator==(const Config&) const = default;
};

// The country values that a country group hands to its servers; they win over the server's own.
struct CountryValues {
  std::optional<CompactText> iconPath;
  std::optional<CompactText> code;
  std::optional<RawJson> countryNameTranslations;
};

// One server.
struct VpnService {
  std::optional<CompactText> id;
  std::optional<CompactText> name;
  std::optional<CompactText> type;
  std::optional<CompactText> ipType;
  std::optional<CompactText> statusColor;
  std::optional<std::int64_t> isRecommended;
  std::optional<std::int64_t> index;
  std::optional<std::int64_t> ping;
  std::optional<CompactText> address;
  std::optional<CompactText> iconPath;
  std::optional<CompactText> code;
  std::optional<ProtocolType> protocolType;
  Config config;
  std::optional<RawJson> authorizationString;
  std::optional<RawJson> countryNameTranslations;
  std::optional<RawJson> statusColorTranslations;
  std::optional<bool> memoryLimit;
  std::optional<bool> isReadyToApply;
  std::optional<bool> needToSendTrafficUsage;
  std::optional<RawJson> isps;
  std::optional<RawJson> testIsps;
  std::optional<RawJson> tags;

  // The name is cut before its first ":" when the reading says so (cutsServerNames). A V2Ray
  // server gets its Xray configuration from "authorization_string" and the routing text.
  static VpnService fromJson(const Json& object, const ModelReading& reading,
                             const CountryValues& country = {});
  // The members the reader looks up: a server object is indexed by them (json::indexed).
  static const json::KeyTable kMembers;
  static VpnService fromFast(const json::FastMembers<kMembers>& object, const ModelReading& reading,
                             const CountryValues& country = {});
  Json toJson() const;
  bool operator==(const VpnService&) const = default;
};

}  // namespace app
