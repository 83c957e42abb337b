#include "app/logic/tunnel_bridge/xray_routing_model.h"

#include "app/logic/tunnel_bridge/ip_address_text.h"
#include "app/logic/tunnel_bridge/xray_model_values.h"

namespace app {

namespace {

constexpr std::size_t kRuleLimit = 1024;
constexpr std::size_t kMatcherLimit = 65536;

Json tags(const Json& value) { return textOrList(value, tagValue); }
Json domains(const Json& value) { return textOrList(value, domainMatcher, kMatcherLimit); }
Json ips(const Json& value) { return textOrList(value, ipMatcher, kMatcherLimit); }

// "443", "1000-2000", "53,443,1000-2000" or a number.
Json portList(const Json& value) {
  if (value.is_number_integer()) return integerValue(value, 0, 65535);
  const std::string text = plainText(value, 1024).get<std::string>();
  if (text.empty() || text.find_first_not_of("0123456789-, ") != std::string::npos)
    refuseServerConfig("a port list is not of numbers and ranges");
  return text;
}

Json rule(const Json& value) {
  return modelObject(value,
                     {{"type", [](const Json& v) { return oneOf(v, {"field"}); }},
                      {"domain", domains},
                      {"domains", domains},
                      {"ip", ips},
                      {"port", portList},
                      {"network",
                       [](const Json& v) {
                         return oneOf(v, {"tcp", "udp", "tcp,udp", "udp,tcp"});
                       }},
                      {"protocol",
                       [](const Json& v) {
                         return textOrList(v, [](const Json& p) {
                           return oneOf(p, {"http", "tls", "quic", "bittorrent"});
                         });
                       }},
                      {"inboundTag", tags},
                      {"outboundTag", tagValue},
                      {"balancerTag", tagValue},
                      {"domainMatcher",
                       [](const Json& v) {
                         return oneOf(v, {"hybrid", "linear"});
                       }}},
                     {"webhook"});
}

Json balancer(const Json& value) {
  const auto strategy = [](const Json& v) {
    return modelObject(v, {{"type", [](const Json& t) {
                              return oneOf(t, {"random", "roundRobin", "leastPing", "leastLoad"});
                            }}});
  };
  return modelObject(
      value,
      {{"tag", tagValue}, {"selector", tags}, {"strategy", strategy}, {"fallbackTag", tagValue}});
}

// A DNS server's address: an address or a host name that is not this machine, the core's
// "localhost" (the system's resolver) or the local-address placeholder; never a URL, a path or
// a port of its own (the object form has "port").
Json dnsAddress(const Json& value) {
  const std::string text = hostValue(value).get<std::string>();
  if (text == "localhost" || text == kLocalDnsPlaceholder) return text;
  return judgedServerHost(text);
}

Json dnsServer(const Json& value) {
  if (value.is_string()) return dnsAddress(value);
  return modelObject(value, {{"address", dnsAddress},
                             {"port", portValue},
                             {"domains", domains},
                             {"expectIPs", ips},
                             {"skipFallback", boolValue},
                             {"queryStrategy", [](const Json& v) {
                                return oneOf(v, {"UseIP", "UseIPv4", "UseIPv6"});
                              }}});
}

// A hosts entry's value: an outside address or a host name to look up instead, or a list of
// them; never this machine, its network or anything that is not an address.
Json hostAddresses(const Json& value) { return textOrList(value, judgedPublicHost, 16); }

Json hostsMap(const Json& value) {
  if (!value.is_object()) refuseServerConfig("the hosts are not an object");
  if (value.size() > kRuleLimit) refuseServerConfig("too many hosts");
  Json out = Json::object();
  for (auto it = value.begin(); it != value.end(); ++it)
    out[domainMatcher(it.key()).get<std::string>()] = hostAddresses(it.value());
  return out;
}

}  // namespace

Json modelRouting(const Json& value) {
  return modelObject(value, {{"domainStrategy",
                              [](const Json& v) {
                                return oneOf(v, {"AsIs", "IPIfNonMatch", "IPOnDemand"});
                              }},
                             {"domainMatcher",
                              [](const Json& v) {
                                return oneOf(v, {"hybrid", "linear"});
                              }},
                             {"rules", [](const Json& v) { return listOf(v, rule, kRuleLimit); }},
                             {"balancers", [](const Json& v) { return listOf(v, balancer, 64); }}});
}

Json modelDns(const Json& value) {
  return modelObject(value, {{"hosts", hostsMap},
                             {"servers", [](const Json& v) { return listOf(v, dnsServer, 64); }},
                             {"clientIp",
                              [](const Json& v) {
                                const std::string text = plainText(v, 64).get<std::string>();
                                if (!isIpAddressText(text))
                                  refuseServerConfig("a client address is bad");
                                return Json(text);
                              }},
                             {"queryStrategy",
                              [](const Json& v) {
                                return oneOf(v, {"UseIP", "UseIPv4", "UseIPv6"});
                              }},
                             {"disableCache", boolValue},
                             {"disableFallback", boolValue},
                             {"disableFallbackIfMatch", boolValue},
                             {"tag", tagValue}});
}

}  // namespace app
