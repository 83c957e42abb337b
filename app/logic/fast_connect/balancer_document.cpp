/*
 * Merges several candidate servers into one whose configuration lets the core choose between them.
 * One candidate serves as the base; the proxy outbounds of all candidates are copied under
 * distinct tags and put both into the base's own outbound list and into its configuration
 * document. The same tags then tie the parts together: the balancer selects by them, the
 * observatory measures by them and the fallback names one of them.
 */
#include "app/logic/fast_connect/balancer_document.h"

namespace app {
namespace {

using OJson = nlohmann::ordered_json;

// The base's configuration when it is a whole one. It was read under the document bounds
// already, so it is taken as it is, not written out and read back.
OJson documentFrom(const std::optional<V2rayCoreConfig>& core) {
  if (!core || !core->customOutbounds.isObject()) return OJson::object();
  return core->customOutbounds.value();
}

}  // namespace

std::optional<VpnService> buildBalancerService(std::vector<VpnService> candidates,
                                               const std::optional<PingConfig>& pingConfig,
                                               const std::string& connectivityCheckUrl,
                                               const PickIndex& pickIndex) {
  // An unset flag counts as true, so only servers whose flag is explicitly false stay.
  std::erase_if(candidates,
                [](const VpnService& server) { return server.isReadyToApply.value_or(true); });
  if (candidates.empty()) return std::nullopt;

  // Index 0 stands when no candidate has a rule id, which is valid because the list is not empty
  // here.
  std::size_t baseIndex = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].config.ruleId) {
      baseIndex = i;
      break;
    }
  }
  VpnService base = candidates[baseIndex];

  OJson outbounds = OJson::array();
  std::vector<std::string> ids;
  for (const auto& server : candidates) {
    if (!server.authorizationString || !server.authorizationString->isArray()) continue;
    const std::string id = server.id.value_or("");
    const OJson list = server.authorizationString->value();
    for (const auto& outbound : list) {
      if (!outbound.is_object()) continue;
      const auto tag = outbound.find("tag");
      // Only an outbound tagged exactly "proxy" is taken; a server's other outbounds are passed
      // over.
      if (tag == outbound.end() || !tag->is_string() || *tag != "proxy") continue;
      OJson renamed = outbound;
      // Every server uses the same tag, so the id keeps them apart: servers "7" and "9" give
      // "proxy-7" and "proxy-9".
      renamed["tag"] = "proxy-" + id;
      outbounds.push_back(std::move(renamed));
      ids.push_back(id);
    }
  }
  OJson tags = OJson::array();
  for (const auto& id : ids) tags.push_back("proxy-" + id);

  // The base's own list keeps its other outbounds and gains every proxy.
  if (base.authorizationString && base.authorizationString->isArray()) {
    // The base's original "proxy" is left out because its renamed copy is already among the
    // collected outbounds.
    OJson kept = OJson::array();
    const OJson list = base.authorizationString->value();
    for (const auto& outbound : list) {
      const bool proxy = outbound.is_object() && outbound.contains("tag") &&
                         outbound["tag"].is_string() && outbound["tag"] == "proxy";
      if (!proxy) kept.push_back(outbound);
    }
    for (const auto& outbound : outbounds) kept.push_back(outbound);
    base.authorizationString = std::move(kept);
  }

  OJson document = documentFrom(base.config.coreConfig);
  // The document's outbounds are replaced, not extended: it holds the renamed proxies alone, while
  // the base's other outbounds stay in authorizationString.
  document["outbounds"] = outbounds;

  // An existing routing object keeps its rules and other members; only its "balancers" member is
  // overwritten below.
  OJson routing = document.contains("routing") && document["routing"].is_object()
                      ? document["routing"]
                      : OJson{{"domainStrategy", "AsIs"}, {"rules", OJson::array()}};
  OJson balancer = {
      {"tag", "balancer"},
      {"selector", tags},
      {"strategy",
       {{"type", pingConfig && pingConfig->balancerStrategyType ? *pingConfig->balancerStrategyType
                                                                : "leastPing"}}}};
  // The draw needs at least one proxy, since the range [0, 0) holds no index; without one the
  // balancer has no fallback.
  if (!ids.empty()) balancer["fallbackTag"] = "proxy-" + ids[pickIndex(ids.size())];
  routing["balancers"] = OJson::array({balancer});
  document["routing"] = std::move(routing);

  const auto value = [&](const std::optional<std::string>& given, const std::string& fallback) {
    return given ? *given : fallback;
  };
  // Each unset field falls back on its own: a configuration that sets only the interval to "1m"
  // keeps that and still gets the "10s" timeout and 3 samples.
  const PingConfig ping = pingConfig.value_or(PingConfig{});
  Json observatory = {{"subjectSelector", tags},
                      {"pingConfig",
                       {{"destination", value(ping.destination, connectivityCheckUrl)},
                        {"interval", value(ping.interval, "30s")},
                        {"connectivity", value(ping.connectivity, connectivityCheckUrl)},
                        {"timeout", value(ping.timeout, "10s")},
                        {"samplingCount", ping.sampling.value_or(3)}}}};

  // Without a core configuration the base has no place for the document or the observatory and
  // returns with only its outbound list changed.
  if (base.config.coreConfig) {
    base.config.coreConfig->customOutbounds = std::move(document);
    base.config.coreConfig->observatory = std::move(observatory);
  }
  return base;
}

}  // namespace app
