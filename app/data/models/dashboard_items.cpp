/*
 * Reads and writes the small items of a dashboard. Each type has one template reader that fromJson
 * and fromFast both call, so a change to a reader reaches both parsers. The readers throw on a
 * value that is not an object and leave missing or null members absent. The writers mostly put
 * null for an absent member, but some nested values are left out instead.
 */
#include "app/data/models/dashboard_items.h"

#include "app/data/models/json_access_fast.h"

namespace app {

template <class V>
static InAppNotification readInAppNotification(const V& object) {
  json::requireObject(object, "notification");
  InAppNotification n;
  n.id = json::optString(object, "id");
  n.title = json::optString(object, "title");
  n.body = json::optString(object, "body");
  return n;
}

Json InAppNotification::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "title", title);
  json::put(out, "body", body);
  return out;
}

template <class V>
static ISP readISP(const V& object) {
  json::requireObject(object, "ISP");
  ISP isp;
  isp.iconCode = json::optString(object, "icon_code");
  isp.langs = json::optObject(object, "langs");
  return isp;
}

Json ISP::toJson() const {
  Json out = Json::object();
  json::put(out, "icon_code", iconCode);
  // Left out when absent rather than written as null; optObject reads both forms as absent.
  if (langs) out["langs"] = *langs;
  return out;
}

template <class V>
static AppData readAppData(const V& object) {
  json::requireObject(object, "appData");
  AppData d;
  d.name = json::optString(object, "name");
  d.value = json::optString(object, "value");
  d.icon = json::optString(object, "icon");
  return d;
}

Json AppData::toJson() const {
  Json out = Json::object();
  json::put(out, "name", name);
  json::put(out, "value", value);
  json::put(out, "icon", icon);
  return out;
}

// The object check stands outside the try, so a value that is not an object still throws to the
// caller, while text that cannot be encoded only costs the fields not yet set.
template <class V>
static GlobalV2rayRouting readGlobalV2rayRouting(const V& object) {
  json::requireObject(object, "global routing");
  GlobalV2rayRouting r;
  try {
    // A text id is taken as it is, without quotes; other kinds take their JSON text, so the number
    // 5 becomes "5". If that conversion throws JsonFormatError, the routing is not read either and
    // both fields stay absent.
    if (const auto id = json::optAny(object, "id")) {
      r.id = id->is_string() ? id->template get<std::string>() : json::dumpStrict(*id);
    }
    if (const auto routing = json::member(object, "routing"))
      r.routing = json::dumpStrict(*routing);
  } catch (const JsonFormatError&) {
    // The routing stays absent.
  }
  return r;
}

Json GlobalV2rayRouting::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  // Parsed again so that the routing is written as a JSON value and not as a quoted text. The key
  // is left out when there is no routing, and text that is not JSON makes parse throw.
  if (routing && !routing->empty()) out["routing"] = json::parse(*routing);
  return out;
}

template <class V>
static GlobalV2rayServiceConfig readGlobalV2rayServiceConfig(const V& object) {
  json::requireObject(object, "global_v2ray_service_config");
  GlobalV2rayServiceConfig c;
  c.id = json::optString(object, "id");
  // A missing or null list leaves the field absent, while an empty list is kept as an empty
  // vector; toJson keeps the difference by omitting the key or writing [].
  c.globalRouting = json::optObjectList<GlobalV2rayRouting>(
      object, "global_routing",
      [](const auto& item) { return json::readModel<GlobalV2rayRouting>(item); });
  return c;
}

Json GlobalV2rayServiceConfig::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  if (globalRouting) {
    out["global_routing"] =
        json::listToJson(*globalRouting, [](const GlobalV2rayRouting& r) { return r.toJson(); });
  }
  return out;
}

InAppNotification InAppNotification::fromJson(const Json& object) {
  return readInAppNotification(object);
}

InAppNotification InAppNotification::fromFast(const json::FastValue& object) {
  return readInAppNotification(object);
}

ISP ISP::fromJson(const Json& object) { return readISP(object); }

ISP ISP::fromFast(const json::FastValue& object) { return readISP(object); }

AppData AppData::fromJson(const Json& object) { return readAppData(object); }

AppData AppData::fromFast(const json::FastValue& object) { return readAppData(object); }

GlobalV2rayRouting GlobalV2rayRouting::fromJson(const Json& object) {
  return readGlobalV2rayRouting(object);
}

GlobalV2rayRouting GlobalV2rayRouting::fromFast(const json::FastValue& object) {
  return readGlobalV2rayRouting(object);
}

GlobalV2rayServiceConfig GlobalV2rayServiceConfig::fromJson(const Json& object) {
  return readGlobalV2rayServiceConfig(object);
}

GlobalV2rayServiceConfig GlobalV2rayServiceConfig::fromFast(const json::FastValue& object) {
  return readGlobalV2rayServiceConfig(object);
}

}  // namespace app
