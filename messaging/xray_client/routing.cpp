#include "messaging/xray_client/routing.h"

#include "messaging/host_address.h"

namespace messaging::xray_client {
namespace {

namespace address = messaging::host_address;

constexpr std::size_t kRuleMost = 1024;
constexpr std::size_t kListMost = 65536;

const std::vector<std::string> kQueryStrategies = {"UseIP", "UseIPv4", "UseIPv6", "UseSystem"};

Check Domains() { return TextOrListOf(DomainEntry(), kListMost); }
Check Ips() { return TextOrListOf(IpEntry(), kListMost); }

// "tcp", "udp" or both: one text, commas between, or a list of the two names.
Check Networks() {
  Check check = TextOrListOf(OneOf({"tcp", "udp"}), 2);
  const Check text = OneOf({"tcp", "udp", "tcp,udp", "udp,tcp", "tcp, udp", "udp, tcp"});
  check.run = [text, list = check.run](const Json& value, const std::string& place) -> Json {
    return value.is_string() ? text(value, place) : list(value, place);
  };
  return check;
}

Check Balancer() {
  return Object({{"tag", Tag()},
                 {"selector", TextOrListOf(Tag(), 256)},
                 {"fallbackTag", Tag()},
                 {"strategy",
                  Object({{"type", OneOf({"random", "roundRobin", "leastPing", "leastLoad"})}})}});
}

Check DnsAddress() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        if (!value.is_string()) Refuse(place);
        const std::string& text = value.get_ref<const std::string&>();
        if (text == "localhost" || text == kLocalDnsPlaceholder) return text;
        if (!(address::IsAddress(text) || address::IsDomainName(text)) ||
            address::IsThisMachine(text))
          Refuse(place);
        return text;
      },
      {"1.1.1.1", "dns.google", "2001:4860:4860::8888", "localhost", "LOCAL_DNS_IP",
       "192.168.1.10"});
}

}  // namespace

const Check& RoutingRule() {
  static const Check check =
      Object({{"type", OneOf({"field"})},
              {"domain", Domains()},
              {"domains", Domains()},
              {"ip", Ips()},
              {"port", PortList()},
              {"sourcePort", PortList()},
              {"network", Networks()},
              {"source", Ips()},
              {"sourceIP", Ips()},
              {"user", TextOrListOf(Text(256), 256)},
              {"inboundTag", TextOrListOf(Tag(), 64)},
              {"protocol", TextOrListOf(OneOf({"http", "tls", "quic", "bittorrent"}), 4)},
              // Conditions of newer cores: kept, since a rule without them would match more.
              {"localIP", Ips()},
              {"localPort", PortList()},
              {"vlessRoute", PortList()},
              {"attrs", MapOf(Text(128), Text(1024), 64)},
              {"process", TextOrListOf(Text(256), 256)},
              {"domainMatcher", OneOf({"hybrid", "linear"})},
              {"outboundTag", Tag()},
              {"balancerTag", Tag()},
              {"ruleTag", Tag()}},
             {"webhook"});
  return check;
}

const Check& Routing() {
  static const Check check =
      Object({{"domainStrategy", OneOf({"AsIs", "IPIfNonMatch", "IPOnDemand"})},
              {"domainMatcher", OneOf({"hybrid", "linear", "mph"})},
              {"rules", ListOf(RoutingRule(), kRuleMost)},
              {"balancers", ListOf(Balancer(), 64)}});
  return check;
}

const Check& DnsServer() {
  static const Check check = [] {
    const Check object = Object({{"address", DnsAddress()},
                                 {"port", Port()},
                                 // Lists only: the core reads no lone text here.
                                 {"domains", ListOf(DomainEntry(), kListMost)},
                                 {"expectIPs", ListOf(IpEntry(), kListMost)},
                                 {"expectedIPs", ListOf(IpEntry(), kListMost)},
                                 {"skipFallback", Bool()},
                                 {"queryStrategy", OneOf(kQueryStrategies)},
                                 {"timeoutMs", Integer(0, 600000)}});
    Check either = object;
    const Check text = DnsAddress();
    either.samples = text.samples;
    either.run = [object, text](const Json& value, const std::string& place) -> Json {
      return value.is_string() ? text(value, place) : object(value, place);
    };
    return either;
  }();
  return check;
}

const Check& Dns() {
  static const Check check =
      Object({{"hosts", MapOf(DomainEntry(), TextOrListOf(PublicHost(), 16), kRuleMost)},
              {"servers", ListOf(DnsServer(), 64)},
              {"queryStrategy", OneOf(kQueryStrategies)},
              {"disableCache", Bool()},
              {"disableFallback", Bool()},
              {"disableFallbackIfMatch", Bool()},
              {"tag", Tag()}});
  return check;
}

}  // namespace messaging::xray_client
