/*
 * Checks the routing, dns and burstObservatory sections of a core configuration and returns
 * rebuilt JSON for each. The sections are tables that pair a field name with a check, and Object
 * applies the table to the value. Checks share one shape, taking a value and its place and
 * returning JSON, so ListOf, MapOf and TextOr can nest them to any depth. A value that fails ends
 * in Refuse with its place, which leaves by exception, so no partly checked section reaches the
 * caller.
 */
#include "host/xray/core_routing.h"

#include "host/xray/core_model.h"

namespace host::core_model {
namespace {

const Check kEntries = ListOf(ListEntry);

// The network field lists its combined spellings literally, in both orders and with or without the
// space after the comma, so another spelling needs its own entry here. The name in the last list
// has no check attached and stands apart from the fields that do.
XrayJson Rule(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"type", OneOf({"field"})},
                 {"domain", kEntries},
                 {"domains", kEntries},
                 {"ip", kEntries},
                 {"port", PortList},
                 {"sourcePort", PortList},
                 {"network", OneOf({"tcp", "udp", "tcp,udp", "udp,tcp", "tcp, udp", "udp, tcp"})},
                 {"source", kEntries},
                 {"sourceIP", kEntries},
                 {"user", ListOf(TextUpTo(256))},
                 {"inboundTag", ListOf(Tag)},
                 {"protocol", ListOf(OneOf({"http", "tls", "quic", "bittorrent"}))},
                 {"outboundTag", Tag},
                 {"balancerTag", Tag},
                 {"ruleTag", Tag}},
                {"webhook"});
}

XrayJson Balancer(const XrayJson& value, const std::string& place) {
  // The strategy is an object of its own, so it needs a nested check; type is the one field its
  // table gives.
  const Check strategy = [](const XrayJson& v, const std::string& at) -> XrayJson {
    return Object(v, at, {{"type", OneOf({"random", "roundRobin", "leastPing", "leastLoad"})}});
  };
  return Object(
      value, place,
      {{"tag", Tag}, {"selector", ListOf(Tag)}, {"fallbackTag", Tag}, {"strategy", strategy}});
}

// A DNS server's address: an IP address that is not this machine. Names and URLs (DNS over
// HTTPS, "localhost", a local resolver) are refused.
XrayJson DnsAddress(const XrayJson& value, const std::string& place) {
  // The kind must be tested first: get_ref throws the JSON library's own type error on a
  // non-string, not the refusal callers expect.
  if (!value.is_string()) Refuse(place);
  const std::string& text = value.get_ref<const std::string&>();
  // Both tests are needed: "localhost" fails the first because it is not an IP address, while a
  // loopback address would pass it and is left to the second.
  if (!IsAddress(text) || IsThisMachine(text)) Refuse(place);
  return text;
}

const Check kQueryStrategy = OneOf({"UseIP", "UseIPv4", "UseIPv6", "UseSystem"});

XrayJson DnsServer(const XrayJson& value, const std::string& place) {
  if (value.is_string()) return DnsAddress(value, place);
  return Object(value, place,
                {{"address", DnsAddress},
                 {"port", Port},
                 {"domains", kEntries},
                 {"expectIPs", kEntries},
                 {"expectedIPs", kEntries},
                 {"skipFallback", Bool},
                 {"queryStrategy", kQueryStrategy},
                 {"timeoutMs", Integer(0, 600000)}});
}

// What a DNS host maps to: a public address or a domain name that is not this machine.
XrayJson HostTarget(const XrayJson& value, const std::string& place) {
  if (!value.is_string()) Refuse(place);
  const std::string& text = value.get_ref<const std::string&>();
  // The inner parentheses matter: a text must be an address or a domain name, and the
  // private-or-local test then applies to both kinds.
  if (!(IsAddress(text) || IsDomainName(text)) || IsPrivateOrLocal(text)) Refuse(place);
  return text;
}

}  // namespace

XrayJson Routing(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"domainStrategy", OneOf({"AsIs", "IPIfNonMatch", "IPOnDemand"})},
                 {"domainMatcher", OneOf({"hybrid", "linear", "mph"})},
                 {"rules", ListOf(Rule)},
                 {"balancers", ListOf(Balancer)}});
}

XrayJson Dns(const XrayJson& value, const std::string& place) {
  // In hosts, the key is checked as a list entry and the value may be one target or a list of
  // them, each going through HostTarget.
  return Object(value, place,
                {{"hosts", MapOf(ListEntry, TextOr(HostTarget, ListOf(HostTarget)))},
                 {"servers", ListOf(DnsServer)},
                 {"queryStrategy", kQueryStrategy},
                 {"disableCache", Bool},
                 {"disableFallback", Bool},
                 {"disableFallbackIfMatch", Bool},
                 {"tag", Tag}});
}

XrayJson BurstObservatory(const XrayJson& value, const std::string& place) {
  const Check ping = [](const XrayJson& v, const std::string& at) -> XrayJson {
    return Object(v, at,
                  {{"destination", ProbeUrl},
                   {"connectivity",
                    TextOr(
                        [](const XrayJson& t, const std::string& p) -> XrayJson {
                          // An empty connectivity text is kept as it is, before ProbeUrl can judge
                          // it. The second function handles a value that is not text and refuses
                          // it.
                          if (t.get_ref<const std::string&>().empty()) return t;
                          return ProbeUrl(t, p);
                        },
                        [](const XrayJson&, const std::string& p) -> XrayJson { Refuse(p); })},
                   {"interval", TextUpTo(32)},
                   {"timeout", TextUpTo(32)},
                   {"samplingCount", Integer(1, 1000)}});
  };
  return Object(value, place, {{"subjectSelector", ListOf(Tag)}, {"pingConfig", ping}});
}

}  // namespace host::core_model
