/*
 * Reduces a server's Xray configuration to the members a client needs, rebuilding each through the
 * client model instead of passing the given JSON on. Before a member reaches the model, it is
 * searched for texts that name asset files, and such a text ends the reduction with an exception.
 * The outbounds may come as a bare value or inside a whole configuration object, and the result
 * keeps that shape. The observatory of a balancer is copied separately, field by field.
 */
#include "app/logic/tunnel_bridge/server_config_reduction.h"

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "app/logic/tunnel_bridge/xray_client_model.h"

namespace app {

namespace {

// The prefixes under which the core reads a named file from its asset folder.
constexpr std::array<std::string_view, 3> kAssetFilePrefixes = {"ext:", "ext-ip:", "ext-domain:"};

// Leading white space and letter case are ignored, so " EXT:list" matches "ext:". Only the text is
// lowered, so the prefixes in the table must stay in lower case.
bool isAssetFileText(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  for (const std::string_view prefix : kAssetFilePrefixes) {
    if (text.size() < prefix.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < prefix.size(); ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == prefix[i];
    if (same) return true;
  }
  return false;
}

const Json* memberOf(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

bool namesAssetFile(const Json& value) {
  // A walk of its own instead of recursion: a failed completion may hand over any depth.
  std::vector<const Json*> pending{&value};
  while (!pending.empty()) {
    const Json* next = pending.back();
    pending.pop_back();
    if (next->is_string()) {
      if (isAssetFileText(next->get_ref<const std::string&>())) return true;
    } else if (next->is_object()) {
      for (auto it = next->begin(); it != next->end(); ++it) {
        // Keys are tested as well as values, since a member's name can carry such a prefix too.
        if (isAssetFileText(it.key())) return true;
        // The stack holds pointers into `value`, which stay valid because the walk changes
        // nothing.
        pending.push_back(&it.value());
      }
    } else if (next->is_array()) {
      for (const Json& item : *next) pending.push_back(&item);
    }
  }
  return false;
}

void refuseAssetFiles(const Json& value) {
  if (namesAssetFile(value))
    throw AssetFileError("the configuration names an asset file of its own");
}

// A null member is treated like an absent one and leaves no key behind, so an empty object is a
// possible result.
Json clientMembers(const Json& whole) {
  Json reduced = Json::object();
  for (const char* key : {"outbounds", "routing", "dns"}) {
    const Json* member = memberOf(whole, key);
    if (!member || member->is_null()) continue;
    refuseAssetFiles(*member);
    reduced[key] = clientMember(key, *member);
  }
  return reduced;
}

// Callers that need the asset check run it themselves first; this only picks the model function.
// An unknown key must end in an exception, as no value follows.
Json clientMember(std::string_view key, const Json& value) {
  if (key == "outbounds") return modelOutbounds(value);
  if (key == "routing") return modelRouting(value);
  if (key == "dns") return modelDns(value);
  refuseServerConfig("not a member a client needs");
}

// All or nothing: one missing or wrongly typed field gives none instead of a partial observatory.
// Members not named here are dropped.
std::optional<Json> balancerObservatory(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* selector = memberOf(value, "subjectSelector");
  const Json* ping = memberOf(value, "pingConfig");
  if (!selector || !selector->is_array() || !ping || !ping->is_object()) return std::nullopt;
  Json tags = Json::array();
  for (const Json& tag : *selector) {
    if (!tag.is_string()) return std::nullopt;
    tags.push_back(tag);
  }
  Json pingConfig = Json::object();
  for (const char* key : {"destination", "interval", "connectivity", "timeout"}) {
    const Json* text = memberOf(*ping, key);
    if (!text || !text->is_string()) return std::nullopt;
    pingConfig[key] = *text;
  }
  const Json* sampling = memberOf(*ping, "samplingCount");
  // A whole number is required: 3 is kept, while 3.0 is a floating-point value in the JSON library
  // and gives none.
  if (!sampling || !sampling->is_number_integer()) return std::nullopt;
  pingConfig["samplingCount"] = *sampling;
  Json observatory = Json::object();
  observatory["subjectSelector"] = std::move(tags);
  observatory["pingConfig"] = std::move(pingConfig);
  return observatory;
}

V2rayCoreConfig reducedServerConfig(const V2rayCoreConfig& config) {
  const Json& given = config.customOutbounds.value();
  Json outbounds;
  // clientMembers checks each member it keeps for asset files, whereas the bare form has to be
  // checked here before the model sees it.
  if (given.is_object()) {
    outbounds = clientMembers(given);
  } else {
    refuseAssetFiles(given);
    outbounds = modelOutbounds(given);
  }
  std::optional<RawJson> routing;
  // Separate routing is optional, and a JSON null counts as not given, so the result then carries
  // no routing of its own.
  if (config.customRouting && !config.customRouting->value().is_null()) {
    refuseAssetFiles(config.customRouting->value());
    routing = RawJson(modelRouting(config.customRouting->value()));
  }
  return V2rayCoreConfig{RawJson(std::move(outbounds)), std::move(routing)};
}

}  // namespace app
