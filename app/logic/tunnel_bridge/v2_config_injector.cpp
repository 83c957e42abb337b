#include "app/logic/tunnel_bridge/v2_config_injector.h"

#include <simdjson.h>

#include <QtGlobal>

#include "app/core/context.h"
#include "app/core/utils/json_limits.h"
#include "app/data/models/domain_rule.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/tunnel_bridge/bounded_json.h"
#include "app/logic/tunnel_bridge/connection_values.h"
#include "app/logic/tunnel_bridge/dns_presets.h"
#include "app/logic/tunnel_bridge/server_config_reduction.h"
#include "app/logic/tunnel_bridge/v2ray_templates.h"
#include "app/logic/tunnel_bridge/xray_client_model.h"

namespace app {

namespace {

constexpr std::string_view kInclusiveRouting = "Inclusive";

// The second piece of `text` split at every `separator` ("" when there is none).
std::string secondPiece(std::string_view text, std::string_view separator) {
  const auto first = text.find(separator);
  if (first == std::string_view::npos) return {};
  const auto start = first + separator.size();
  const auto next = text.find(separator, start);
  return std::string(text.substr(start, next == std::string_view::npos ? next : next - start));
}

Json fieldRule(const char* outboundTag, const char* member, std::vector<std::string> list) {
  Json rule = Json::object();
  rule["type"] = "field";
  rule["outboundTag"] = outboundTag;
  Json& items = rule[member] = Json::array();
  items.get_ref<Json::array_t&>().reserve(list.size());
  for (std::string& item : list) items.push_back(std::move(item));
  return rule;
}

Json dnsInbound(const std::string& address) {
  Json settings = Json::object();
  settings["address"] = address;
  settings["port"] = 53;
  settings["network"] = "tcp,udp";
  Json inbound = Json::object();
  inbound["tag"] = "dns-in";
  inbound["listen"] = "127.0.0.1";
  inbound["protocol"] = "dokodemo-door";
  inbound["port"] = 10853;
  inbound["settings"] = std::move(settings);
  return inbound;
}

// Only the statistics service: the handler and logger services would let any local process
// add inbounds and outbounds to the elevated core, and nothing here uses them.
Json apiMember() {
  Json api = Json::object();
  api["tag"] = "api";
  api["listen"] = "127.0.0.1:18964";
  api["services"] = Json::array({"StatsService"});
  return api;
}

Json policyMember() {
  Json system = Json::object();
  system["statsInboundUplink"] = true;
  system["statsInboundDownlink"] = true;
  system["statsOutboundUplink"] = true;
  system["statsOutboundDownlink"] = true;
  Json policy = Json::object();
  policy["system"] = std::move(system);
  return policy;
}

Json logMember() {
  Json log = Json::object();
  log["loglevel"] = "debug";
  return log;
}

// The value json::parse gives for a text the server sent, taken from the model that holds it
// without reading its text again: the text is still made and checked against both bounds, so
// what parseBounded refuses is refused the same way.
Json boundedValue(const RawJson& raw) {
  const std::string text = raw.dump();
  requireWithinBounds(text);
  if (const auto why = json_limits::exceeded(text)) throw JsonFormatError(*why);
  return raw.value();
}

// The last member named `key` of `object`, as nlohmann keeps it for repeated names.
std::optional<simdjson::dom::element> lastMember(simdjson::dom::object object,
                                                 std::string_view key) {
  std::optional<simdjson::dom::element> found;
  for (const auto field : object)
    if (field.key == key) found = field.value;
  return found;
}

// A stored rule's domain, read as DomainRule::fromStringJson reads it, or none when this
// reader cannot tell (the caller then reads it that way). Throws for a rule that is not usable.
std::optional<std::string_view> fastRuleDomain(simdjson::dom::parser& parser,
                                               const std::string& text) {
  simdjson::dom::element root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return std::nullopt;
  simdjson::dom::object object;
  if (root.get_object().get(object) != simdjson::SUCCESS)
    throw JsonTypeError("a stored domain rule is not an object");
  const auto domain = lastMember(object, "domain");
  const auto direct = lastMember(object, "direct");
  const auto block = lastMember(object, "block");
  if (!domain || !direct || !block || !domain->is_string() || !direct->is_bool() ||
      !block->is_bool())
    return std::nullopt;
  return domain->get_string().value_unsafe();
}

}  // namespace

std::string V2ConfigInjector::_normalizeDomain(std::string_view text) {
  if (text.find("://www.") != std::string_view::npos) return secondPiece(text, "://www.");
  if (text.find("://") != std::string_view::npos) return secondPiece(text, "://");
  if (text.find("www.") != std::string_view::npos) return secondPiece(text, "www.");
  return std::string(text);
}

V2rayCoreConfig V2ConfigInjector::applyV2rayRemoteConfig(VpnService& server) {
  if (!server.config.coreConfig)
    throw MissingCoreConfigError("the server has no Xray configuration");
  V2rayCoreConfig& own = *server.config.coreConfig;
  const auto& ruleId = server.config.ruleId;
  if (!ruleId) return own;
  const auto& dashboard = ctx_.get<ConnectionValues>().dashboard;
  if (!dashboard || !dashboard->data || !dashboard->data->globalV2rayServiceConfig) return own;
  const auto& routings = dashboard->data->globalV2rayServiceConfig->globalRouting;
  if (!routings) return own;
  for (const GlobalV2rayRouting& entry : *routings) {
    if (entry.id != ruleId) continue;
    if (entry.routing) own.customRouting = RawJson(json::parse(*entry.routing));
    break;
  }
  return own;
}

V2rayCoreConfig V2ConfigInjector::applyStyles(VpnService& server) {
  const V2rayCoreConfig cfg = applyV2rayRemoteConfig(server);
  try {
    return V2rayCoreConfig{complete(cfg), std::nullopt};
  } catch (const UnsafeServerConfigError&) {
    throw;
  } catch (const std::exception&) {
    // An unusable configuration is sent with only the server's client members; the bridge
    // fills in the default inbounds and routing.
    return reducedServerConfig(cfg);
  }
}

Json V2ConfigInjector::complete(const V2rayCoreConfig& cfg) {
  // Under the bounds for outside text: it is the server's own.
  Json decoded = boundedValue(cfg.customOutbounds);
  auto defaultRouting = [&] {
    if (!cfg.customRouting) return v2Routing();
    Json given = boundedValue(*cfg.customRouting);
    if (given.is_null()) return given;
    refuseAssetFiles(given);
    return clientMember("routing", given);
  };
  // Built fresh: of the server's whole configuration only its client members pass, and the
  // inbounds are always the application's own.
  const bool whole = decoded.is_object();
  Json server = whole ? clientMembers(decoded) : Json::object();
  if (!whole && !decoded.is_null()) {
    refuseAssetFiles(decoded);
    server["outbounds"] = clientMember("outbounds", decoded);
  }
  Json doc = Json::object();
  doc["inbounds"] = v2rayInBound();
  Json outbounds = server.contains("outbounds") ? std::move(server["outbounds"]) : Json(nullptr);
  if (!outbounds.is_null() && !outbounds.is_array())
    throw JsonTypeError("\"outbounds\" is not a list");
  doc["outbounds"] = injectV2rayBlockOutboundRule(std::move(outbounds));
  Json routing = server.contains("routing") ? std::move(server["routing"]) : defaultRouting();
  if (!routing.is_null() && !routing.is_object())
    throw JsonTypeError("\"routing\" is not an object");
  refuseAssetFiles(routing);
  doc["routing"] = injectV2rayDomainRuleSet(std::move(routing));

  if (server.contains("dns")) {
    refuseAssetFiles(server["dns"]);
    doc["dns"] = std::move(server["dns"]);
  } else {
    const std::string address = getSelectedDnsAddress(ctx_);
    Json dns = Json::object();
    dns["hosts"] = builtInDnsHosts();
    dns["servers"] = Json::array({address});
    doc["dns"] = std::move(dns);
    doc["inbounds"].push_back(dnsInbound(address));
  }
  // Only the fast-connect balancer's own observatory: a server's is never taken.
  if (cfg.observatory) {
    if (auto kept = balancerObservatory(*cfg.observatory))
      doc["burstObservatory"] = modelObservatory(*kept);
  }
  doc["api"] = apiMember();
  doc["policy"] = policyMember();
  doc["stats"] = Json::object();
  doc["log"] = logMember();
  return doc;
}

Json V2ConfigInjector::injectV2rayBlockOutboundRule(Json outbounds) {
  if (!ctx_.get<SharedStore>().isDirectDomain()) return outbounds;
  if (outbounds.is_null()) return outbounds;
  if (!outbounds.is_array()) throw JsonTypeError("\"outbounds\" is not a list");
  bool hasBlock = false;
  bool hasDirect = false;
  for (const Json& outbound : outbounds) {
    if (!outbound.is_object()) throw JsonTypeError("an outbound is not an object");
    for (const Json& value : outbound) {
      if (!value.is_string()) continue;
      const auto& text = value.get_ref<const std::string&>();
      hasBlock = hasBlock || text == "blackhole";
      hasDirect = hasDirect || text == "freedom";
    }
  }
  if (!hasBlock) outbounds.push_back(Json{{"protocol", "blackhole"}, {"tag", "block"}});
  if (!hasDirect) outbounds.push_back(Json{{"protocol", "freedom"}, {"tag", "direct"}});
  return outbounds;
}

Json V2ConfigInjector::injectV2rayDomainRuleSet(Json routing) {
  if (!ctx_.get<SharedStore>().isDirectDomain()) return routing;
  RuleTargets targets = storedRuleTargets();
  if (targets.domains.empty() && targets.ips.empty()) return routing;

  if (routing.is_null()) routing = Json::object();
  if (!routing.is_object()) throw JsonTypeError("\"routing\" is not an object");
  if (!routing.contains("rules") || routing["rules"].is_null()) routing["rules"] = Json::array();
  Json& rules = routing["rules"];
  if (!rules.is_array()) throw JsonTypeError("\"rules\" is not a list");

  // One rule's conditions must all match, so the addresses get a rule of their own.
  const bool inclusive = ctx_.get<SharedStore>().getDomainRoutingMode() == kInclusiveRouting;
  const char* tag = inclusive ? "proxy" : "direct";
  Json front = Json::array();
  if (!targets.domains.empty())
    front.push_back(fieldRule(tag, "domain", std::move(targets.domains)));
  if (!targets.ips.empty()) front.push_back(fieldRule(tag, "ip", std::move(targets.ips)));
  if (inclusive) {
    Json catchAll = Json::object();
    catchAll["type"] = "field";
    catchAll["port"] = "0-65535";
    catchAll["outboundTag"] = "direct";
    front.push_back(std::move(catchAll));
  }
  auto& list = rules.get_ref<Json::array_t&>();
  list.insert(list.begin(), std::make_move_iterator(front.begin()),
              std::make_move_iterator(front.end()));
  return routing;
}

V2ConfigInjector::RuleTargets V2ConfigInjector::storedRuleTargets() {
  RuleTargets targets;
  simdjson::dom::parser parser;  // one for all the rules: each read reuses its buffers
  for (const BoxValue& value : ctx_.get<LocalStorageProvider>().directedDomainBox().values()) {
    try {
      const auto* text = std::get_if<std::string>(&value);
      if (!text) throw JsonTypeError("a stored domain rule is not a text");
      requireWithinBounds(*text);
      if (const auto why = json_limits::exceeded(*text)) throw JsonFormatError(*why);
      // The usual rule is read in place; anything unusual the way the model reads it.
      const auto fast = fastRuleDomain(parser, *text);
      const std::string host =
          _normalizeDomain(fast ? *fast : DomainRule::fromStringJson(*text).domain);
      if (isIpAddressText(host) || isIpRangeText(host)) {
        targets.ips.push_back(host);
      } else {
        targets.domains.push_back("domain:" + host);
      }
    } catch (const std::exception&) {
      // One unreadable rule must not cost the user the others or the DNS preset.
      qWarning("orvanta: skipped a stored domain rule that cannot be read");
    }
  }
  return targets;
}

}  // namespace app
