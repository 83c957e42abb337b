/*
 * Reads a server and its transport settings from JSON and writes them back. One template reader
 * per struct serves both the Json tree and the fast parser, whose objects are first indexed by a
 * table of the member names. Reading a server merges in the values of its country, reads the
 * nested Config, and for a V2Ray server finally derives the Xray configuration from the
 * authorization value and the routing. That derived part is not written out; it is made again at
 * the next read.
 */
#include "app/data/models/vpn_service.h"

#include "app/core/utils/protocol_selection.h"
#include "app/data/models/json_access_fast.h"

namespace app {

namespace {

// A flag the backend sends as a boolean or as an integer (1 is true).
std::optional<bool> boolOrInt(const Json& object, std::string_view key) {
  const auto v = json::member(object, key);
  // The flag stays absent here, which is distinct from false.
  if (!v) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>();
  // An integer other than 1, such as 0, 2 or -1, reads as false and is not an error.
  if (v->is_number_integer()) return v->get<std::int64_t>() == 1;
  throw JsonTypeError("\"" + std::string(key) + "\" should be a boolean or an integer");
}

// The overload for indexed objects, picked when readVpnService runs on the fast parser's members.
// It has to accept and refuse the same values as the Json overload above, or the two ways of
// reading a server would disagree.
template <json::IndexedObject O>
[[gnu::always_inline]] inline std::optional<bool> boolOrInt(const O& object,
                                                            const json::FastKey& key) {
  const auto v = json::member(object, key);
  if (!v) return std::nullopt;
  // value_unsafe() skips the error check, so each call relies on the type test in front of it.
  if (v->element.is_bool()) return v->element.get_bool().value_unsafe();
  if (v->element.is_int64()) return v->element.get_int64().value_unsafe() == 1;
  if (v->element.is_uint64()) return false;  // beyond the signed range: never 1
  throw JsonTypeError("\"" + std::string(key.text) + "\" should be a boolean or an integer");
}

// The members readConfig looks up.
constexpr json::KeyTable kConfigMembers{"required_pfs", "sni",           "rule_id", "memory_limit",
                                        "host",         "serverCertKey", "routing"};

}  // namespace

// Holds the 22 members that are kept plus "ip_type_translations", which is only checked. fromFast
// sees a server through this index alone, so a new lookup in readVpnService needs its key here
// too.
constinit const json::KeyTable VpnService::kMembers{"id",
                                                    "name",
                                                    "type",
                                                    "ip_type",
                                                    "status_color",
                                                    "is_recommended",
                                                    "index",
                                                    "ping",
                                                    "address",
                                                    "icon_path",
                                                    "code",
                                                    "protocol_type",
                                                    "config",
                                                    "authorization_string",
                                                    "country_name_translations",
                                                    "status_color_translations",
                                                    "memory_limit",
                                                    "is_ready_to_apply",
                                                    "need_to_send_traffic_usage",
                                                    "isps",
                                                    "test_isps",
                                                    "tags",
                                                    "ip_type_translations"};

// coreConfig starts empty because the config object alone cannot supply it: readVpnService fills
// it in once the protocol and the authorization value are known.
template <class V>
static Config readConfig(const V& object) {
  json::requireObject(object, "config");
  // Each field is read straight into its place, in the order the fields are declared.
  return Config{
      .requiredPfs = json::optBool(object, "required_pfs"),
      .sni = json::optText(object, "sni").value_or(kDefaultSni),
      .ruleId = json::optText(object, "rule_id"),
      .memoryLimit = json::optBool(object, "memory_limit"),
      .host = json::optText(object, "host"),
      .serverCertKey = json::optText(object, "serverCertKey"),
      .routing = json::optEncodable(object, "routing"),
      .coreConfig = std::nullopt,
  };
}

Json Config::toJson() const {
  Json out = Json::object();
  json::put(out, "required_pfs", requiredPfs);
  json::put(out, "sni", sni);
  json::put(out, "rule_id", ruleId);
  json::put(out, "memory_limit", memoryLimit);
  json::put(out, "host", host);
  json::put(out, "serverCertKey", serverCertKey);
  // Written as null, not left out, when there is no routing.
  out["routing"] = routing ? routing->value() : Json(nullptr);
  return out;
}

// The braces evaluate their initialisers in order, so with several malformed members the first in
// declaration order decides the exception. Reads whose result is cast to void are there for their
// type check; without them a malformed value would pass unnoticed whenever the country supplies
// its own.
template <class V>
static VpnService readVpnService(const V& object, const ModelReading& reading,
                                 const CountryValues& country) {
  json::requireObject(object, "server");
  // Each field is read straight into its place, in the order the fields are declared. Where the
  // country has a value, it wins and the server's own is only checked.
  VpnService s{
      .id = json::optText(object, "id"),
      .name = [&]() -> std::optional<CompactText> {
        auto name = json::optStringView(object, "name");
        if (!name) return std::nullopt;
        // "Berlin:2" becomes "Berlin". Without a colon find gives npos and substr keeps the whole
        // name; a leading colon leaves an empty name, not an absent one. Cutting the view first
        // means that only the kept part goes into the CompactText.
        if (reading.cutsServerNames()) name = name->substr(0, name->find(':'));
        return CompactText(*name);
      }(),
      .type = json::optText(object, "type"),
      .ipType = json::optText(object, "ip_type"),
      .statusColor = json::optText(object, "status_color"),
      .isRecommended = json::optInt(object, "is_recommended"),
      .index = json::optInt(object, "index"),
      .ping = json::optInt(object, "ping"),
      .address = json::optText(object, "address"),
      .iconPath = country.iconPath
                      ? ((void)json::optStringView(object, "icon_path"), country.iconPath)
                      : json::optText(object, "icon_path"),
      .code = country.code ? ((void)json::optStringView(object, "code"), country.code)
                           : json::optText(object, "code"),
      .protocolType = [&]() -> std::optional<ProtocolType> {
        const auto protocol = json::optStringView(object, "protocol_type");
        if (!protocol) return std::nullopt;
        return selectedProtocolType(protocol);
      }(),
      .config =
          [&] {
            if (const auto config = json::objectMember(object, "config")) {
              return json::readModel<Config>(*config);
            }
            // Also the default server name here, so that the written form reads back the same.
            Config none;
            none.sni = kDefaultSni;
            return none;
          }(),
      .authorizationString = json::optRawAny(object, "authorization_string"),
      .countryNameTranslations =
          country.countryNameTranslations
              ? ((void)json::objectMember(object, "country_name_translations"),
                 country.countryNameTranslations)
              : json::optRawObject(object, "country_name_translations"),
      .statusColorTranslations = json::optRawObject(object, "status_color_translations"),
      .memoryLimit = json::optBool(object, "memory_limit"),
      .isReadyToApply = boolOrInt(object, "is_ready_to_apply"),
      .needToSendTrafficUsage = boolOrInt(object, "need_to_send_traffic_usage"),
      .isps = json::optRawObject(object, "isps"),
      .testIsps = json::optRawObject(object, "test_isps"),
      .tags = json::optRawList(object, "tags"),
  };
  (void)json::objectMember(object, "ip_type_translations");  // checked, not kept

  // Has to follow the initialiser, since it combines the protocol, the config and the
  // authorization value. Servers of other protocols, or of none, keep coreConfig absent.
  if (s.protocolType == ProtocolType::v2ray_protocol) {
    if (!s.config.coreConfig) {
      // A V2Ray server without an authorization value hands over a null value instead of skipping
      // the wrap. The wrap returns nothing for a value that cannot be encoded, and coreConfig then
      // stays absent.
      s.config.coreConfig = s.authorizationString
                                ? wrapCustomFieldToV2rayCore(*s.authorizationString)
                                : wrapCustomFieldToV2rayCore(RawJson(nullptr));
    }
    // The second test matters because the wrap above can fail. The routing is copied, not moved:
    // Config::toJson still writes it from config.routing.
    if (s.config.routing && s.config.coreConfig)
      s.config.coreConfig->customRouting = s.config.routing;
  }
  return s;
}

Json VpnService::toJson() const {
  // One place for each member written below; "ip_type_translations" is not among them, as it is
  // not kept.
  Json out = json::objectWithRoom(22);
  json::put(out, "id", id);
  json::put(out, "name", name);
  json::put(out, "type", type);
  json::put(out, "ip_type", ipType);
  json::put(out, "status_color", statusColor);
  json::put(out, "is_recommended", isRecommended);
  json::put(out, "index", index);
  json::put(out, "ping", ping);
  json::put(out, "address", address);
  json::put(out, "icon_path", iconPath);
  json::put(out, "code", code);
  // The enum is stored as its name, which a later read passes through selectedProtocolType.
  out["protocol_type"] = protocolType ? Json(std::string(app::name(*protocolType))) : Json(nullptr);
  out["config"] = config.toJson();
  json::put(out, "authorization_string", authorizationString);
  json::put(out, "country_name_translations", countryNameTranslations);
  json::put(out, "status_color_translations", statusColorTranslations);
  json::put(out, "memory_limit", memoryLimit);
  json::put(out, "is_ready_to_apply", isReadyToApply);
  json::put(out, "need_to_send_traffic_usage", needToSendTrafficUsage);
  json::put(out, "isps", isps);
  json::put(out, "test_isps", testIsps);
  json::put(out, "tags", tags);
  return out;
}

Config Config::fromJson(const Json& object) { return readConfig(object); }

// Builds the index itself, so callers pass the plain value. A key that readConfig newly looks up
// also has to be added to kConfigMembers.
Config Config::fromFast(const json::FastValue& object) {
  return readConfig(json::FastMembers<kConfigMembers>(object));
}

VpnService VpnService::fromJson(const Json& object, const ModelReading& reading,
                                const CountryValues& country) {
  return readVpnService(object, reading, country);
}

// Unlike Config::fromFast, this expects an object the caller has already indexed by kMembers.
VpnService VpnService::fromFast(const json::FastMembers<kMembers>& object,
                                const ModelReading& reading, const CountryValues& country) {
  return readVpnService(object, reading, country);
}

}  // namespace app
