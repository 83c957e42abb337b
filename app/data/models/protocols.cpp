/*
 * Reads protocol groups with their countries and servers, and writes them back. Reading goes down
 * from group to country to server with one ModelReading passed along, in which groups and
 * countries note their icon paths. A country's own fields are read before its servers, because
 * each server is read together with values taken from the country.
 */
#include "app/data/models/protocols.h"

#include "app/data/models/json_access_fast.h"

namespace app {

template <class V>
static CountryServices readCountryServices(const V& object, ModelReading& reading) {
  json::requireObject(object, "country");
  CountryServices c;
  c.id = json::optString(object, "id");
  c.code = json::optString(object, "code");
  c.name = json::optString(object, "name");
  c.icon = json::optString(object, "icon");
  c.iconPath = json::optString(object, "icon_path");
  c.countryNameTranslations = json::optRawObject(object, "country_name_translations");
  // Without a list, servers stays absent; a list whose items are all skipped gives an empty vector
  // instead.
  if (const auto list = json::listMember(object, "servers")) {
    const CountryValues values{c.iconPath, c.code, c.countryNameTranslations};
    std::vector<VpnService> servers;
    servers.reserve(json::size(*list));
    for (const auto& item : json::items(*list)) {
      // Checked outside the try block, so one item that is not an object ends the read of the
      // whole country, unlike an object that merely fails to read.
      if (!json::isObject(item)) throw JsonTypeError("an item of \"servers\" is not an object");
      // About thirty lookups in one server object: its members found in one pass.
      const auto& server = json::indexed<VpnService::kMembers>(item);
      if (!json::member(server, "authorization_string") || !json::member(server, "protocol_type")) {
        continue;
      }
      try {
        // When the read throws, no element is added and the loop goes on. The reserve above covers
        // the full list, so servers already read are not moved as it grows.
        servers.emplace_back(
            MadeInPlace{[&] { return json::readModel<VpnService>(server, reading, values); }});
      } catch (const std::exception&) {
        // A server that cannot be read is left out; the rest of the country stays.
      }
    }
    c.servers = std::move(servers);
  }
  // Noted after the servers, so a country whose read throws leaves no icon of its own. For the
  // same reason of order, a group's icon follows those of its countries.
  if (c.iconPath) reading.effects.preCacheImages.push_back(*c.iconPath);
  return c;
}

// Also used by model_text.cpp, which appends the servers itself. A new field belongs here, since
// one added in toJson() alone would be absent from that text.
Json CountryServices::headJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "code", code);
  json::put(out, "name", name);
  json::put(out, "icon", icon);
  json::put(out, "icon_path", iconPath);
  json::put(out, "country_name_translations", countryNameTranslations);
  return out;
}

Json CountryServices::toJson() const {
  Json out = headJson();
  if (servers) {
    out["servers"] = json::listToJson(*servers, [](const VpnService& s) { return s.toJson(); });
  }
  return out;
}

template <class V>
static Protocols readProtocols(const V& object, ModelReading& reading) {
  json::requireObject(object, "protocol group");
  Protocols p;
  p.id = json::optString(object, "id");
  p.name = json::optString(object, "name");
  p.index = json::optInt(object, "index");
  p.icon = json::optString(object, "icon");
  p.iconPath = json::optString(object, "icon_path");
  p.countries = json::optObjectList<CountryServices>(
      object, "countries",
      [&reading](const auto& item) { return json::readModel<CountryServices>(item, reading); });
  if (p.iconPath) reading.effects.preCacheImages.push_back(*p.iconPath);
  return p;
}

Json Protocols::headJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "name", name);
  json::put(out, "index", index);
  json::put(out, "icon", icon);
  json::put(out, "icon_path", iconPath);
  return out;
}

Json Protocols::toJson() const {
  Json out = headJson();
  // An absent list leaves "countries" out, while an empty one is written as [].
  if (countries) {
    out["countries"] =
        json::listToJson(*countries, [](const CountryServices& c) { return c.toJson(); });
  }
  return out;
}

CountryServices CountryServices::fromJson(const Json& object, ModelReading& reading) {
  return readCountryServices(object, reading);
}

CountryServices CountryServices::fromFast(const json::FastValue& object, ModelReading& reading) {
  return readCountryServices(object, reading);
}

Protocols Protocols::fromJson(const Json& object, ModelReading& reading) {
  return readProtocols(object, reading);
}

Protocols Protocols::fromFast(const json::FastValue& object, ModelReading& reading) {
  return readProtocols(object, reading);
}

}  // namespace app
