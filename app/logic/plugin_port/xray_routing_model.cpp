/*
 * Checks the routing and DNS sections of an Xray configuration and rebuilds them from the values
 * that pass. modelRouting and modelDns are the two entry points; each hands modelObject a table
 * pairing a key with the function that checks its value. Those functions nest the same way, down
 * to single tags, matchers, ports and addresses. A bad value ends in refuseServerConfig, and the
 * code after each such call counts on it not returning.
 */
#include "app/logic/plugin_port/xray_routing_model.h"

#include <cctype>

#include "app/logic/plugin_port/ip_address_text.h"
#include "app/logic/plugin_port/xray_model_values.h"

namespace app {

namespace {

// Shared by the routing rules and the DNS hosts map.
constexpr std::size_t kRuleLimit = 1024;
// Caps the domain and address lists of routing rules and DNS servers alike; tags() passes no limit
// of its own and takes the default of textOrList.
constexpr std::size_t kMatcherLimit = 65536;

Json tags(const Json& value) { return textOrList(value, tagValue); }
Json domains(const Json& value) { return textOrList(value, domainMatcher, kMatcherLimit); }
Json ips(const Json& value) { return textOrList(value, ipMatcher, kMatcherLimit); }

// "443", "1000-2000", "53,443,1000-2000" or a number.
Json portList(const Json& value) {
  // A JSON number stands for one port and keeps its number type; the checks below are for text
  // only.
  if (value.is_number_integer()) return integerValue(value, 0, 65535);
  const std::string text = plainText(value, 1024).get<std::string>();
  // Digits, commas, hyphens and spaces are the permitted characters, so a named port or a variable
  // reference is refused. The text is returned with its spaces and order kept.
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
                         // Both orders of the pair are listed because the value is compared as one
                         // whole string, not split at the comma.
                         return oneOf(v, {"tcp", "udp", "tcp,udp", "udp,tcp"});
                       }},
                      {"protocol",
                       [](const Json& v) {
                         // Unlike "network", several protocols come as a list, so the inner check
                         // runs on each entry.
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
  // The strategy is an object of its own with "type" as the one key in its table, so it needs a
  // nested modelObject and not a plain oneOf.
  const auto strategy = [](const Json& v) {
    return modelObject(v, {{"type", [](const Json& t) {
                              return oneOf(t, {"random", "roundRobin", "leastPing", "leastLoad"});
                            }}});
  };
  return modelObject(
      value,
      {{"tag", tagValue}, {"selector", tags}, {"strategy", strategy}, {"fallbackTag", tagValue}});
}

// A DNS server's address: an address, a host name, "localhost", "fakedns", the local-address
// placeholder, or DNS over HTTPS, TCP or QUIC to a host; never a path or another scheme.
Json dnsAddress(const Json& value) {
  const std::string text = plainText(value, 300).get<std::string>();
  const auto scheme = text.find("://");
  // Without "://" the whole text must pass as a host, and no port is split off; an entry that
  // needs a port can use the object form with its "port" key.
  if (scheme == std::string::npos) return hostValue(text);
  const std::string name = text.substr(0, scheme);
  if (name != "https" && name != "https+local" && name != "tcp" && name != "tcp+local" &&
      name != "quic+local")
    refuseServerConfig("a DNS server is not of a kind the client knows");
  std::string rest = text.substr(scheme + 3);
  std::string path;
  if (const auto slash = rest.find('/'); slash != std::string::npos) {
    path = rest.substr(slash);
    rest = rest.substr(0, slash);
  }
  // Only the two HTTPS kinds have a use for a path; even a lone "/" is refused for TCP and QUIC.
  if (!path.empty() && (name != "https" && name != "https+local"))
    refuseServerConfig("a DNS server has a path");
  // An empty path passes, since find_first_not_of then gives npos. Query strings, fragments and
  // percent escapes are refused because '?', '#' and '%' are not in the set.
  if (path.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./") !=
      std::string::npos)
    refuseServerConfig("a DNS server's path is not plain");
  // Bracketed IPv6 has to be handled before the search for a colon, which would otherwise cut the
  // address at its first group. With "[...]:853" the text between the brackets goes to hostValue
  // and rest becomes "853".
  if (rest.size() > 2 && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string::npos) refuseServerConfig("a DNS server's address is not closed");
    const std::string port = rest.substr(close + 1);
    hostValue(rest.substr(1, close - 1));
    rest = port.empty() ? std::string() : port.substr(1);
    if (!port.empty() && port.front() != ':') refuseServerConfig("a DNS server's port is bad");
  } else if (const auto colon = rest.find(':'); colon != std::string::npos) {
    // hostValue is called for its check alone and its result is dropped, as the function returns
    // the original text. "host:53" is split into "host" and "53".
    hostValue(rest.substr(0, colon));
    rest = rest.substr(colon + 1);
  } else {
    hostValue(rest);
    rest.clear();
  }
  if (!rest.empty()) {
    // The length test comes before std::stoi so that the number is at most 99999 and cannot
    // overflow an int; portValue then judges the range.
    if (rest.size() > 5 || rest.find_first_not_of("0123456789") != std::string::npos)
      refuseServerConfig("a DNS server's port is not a number");
    portValue(std::stoi(rest));
  }
  return text;
}

Json dnsServer(const Json& value) {
  // A server is either a bare address or an object; the "address" key of the object goes through
  // the same dnsAddress check, so both forms accept the same texts.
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
Json hostAddresses(const Json& value) {
  // Takes one value or a list, with 16 as the limit passed to textOrList.
  return textOrList(
      value,
      [](const Json& v) {
        const std::string text = hostValue(v).get<std::string>();
        // The lower-case copy serves the comparison only; the returned text keeps its case.
        std::string lower;
        for (const char c : text) lower.push_back(static_cast<char>(std::tolower(c)));
        // An address is judged by its range and a name by its ending. "Foo.LocalHost" counts as
        // local, while "notlocalhost" does not, because the suffix includes the dot.
        const bool local = isIpAddressText(text)
                               ? isLocalAddressText(text)
                               : lower == "localhost" || lower.ends_with(".localhost");
        if (local) refuseServerConfig("a hosts entry maps to this machine or its network");
        return Json(text);
      },
      16);
}

Json hostsMap(const Json& value) {
  if (!value.is_object()) refuseServerConfig("the hosts are not an object");
  // Checked before the loop so that an oversized map is refused without going through its entries.
  if (value.size() > kRuleLimit) refuseServerConfig("too many hosts");
  Json out = Json::object();
  // Keys follow the same domainMatcher rules as routing domains. Should two keys come out as the
  // same text, the later one replaces the earlier.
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
                                // Needs a literal address; a host name is refused here, unlike in
                                // the hosts and server entries.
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
