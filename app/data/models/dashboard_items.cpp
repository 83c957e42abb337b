#include "app/data/models/dashboard_items.h"

namespace app {

InAppNotification InAppNotification::fromJson(const Json& object) {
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

ISP ISP::fromJson(const Json& object) {
  json::requireObject(object, "ISP");
  ISP isp;
  isp.iconCode = json::optString(object, "icon_code");
  isp.langs = json::optObject(object, "langs");
  return isp;
}

Json ISP::toJson() const {
  Json out = Json::object();
  json::put(out, "icon_code", iconCode);
  if (langs) out["langs"] = *langs;
  return out;
}

AppData AppData::fromJson(const Json& object) {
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

GlobalV2rayRouting GlobalV2rayRouting::fromJson(const Json& object) {
  json::requireObject(object, "global routing");
  GlobalV2rayRouting r;
  try {
    if (const Json* id = json::member(object, "id")) {
      r.id = id->is_string() ? id->get<std::string>() : json::dumpStrict(*id);
    }
    if (const Json* routing = json::member(object, "routing"))
      r.routing = json::dumpStrict(*routing);
  } catch (const JsonFormatError&) {
    // The routing stays absent.
  }
  return r;
}

Json GlobalV2rayRouting::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  if (routing && !routing->empty()) out["routing"] = json::parse(*routing);
  return out;
}

GlobalV2rayServiceConfig GlobalV2rayServiceConfig::fromJson(const Json& object) {
  json::requireObject(object, "global_v2ray_service_config");
  GlobalV2rayServiceConfig c;
  c.id = json::optString(object, "id");
  c.globalRouting = json::optObjectList<GlobalV2rayRouting>(object, "global_routing",
                                                            GlobalV2rayRouting::fromJson);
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

}  // namespace app
