#include "messaging/xray_client/outbounds.h"

#include <set>
#include <utility>

#include "messaging/dialer_chain.h"
#include "messaging/host_address.h"
#include "messaging/xray_client/stream_settings.h"

namespace messaging::xray_client {
namespace {

namespace address = messaging::host_address;

constexpr std::size_t kOutboundMost = 256;
constexpr std::string_view kDnsPort = "53";

const std::vector<std::string> kFlows = {"", "xtls-rprx-vision", "xtls-rprx-vision-udp443"};
const std::vector<std::string> kVmessSecurities = {"auto", "aes-128-gcm", "chacha20-poly1305",
                                                   "none", "zero"};

Check Level() { return Integer(0, 255); }

// Where DNS may go besides outside: an address that is not this machine (the local network's
// resolver), or the templates' name for the device's own address.
bool IsDnsTarget(std::string_view host) {
  if (host == kLocalDnsPlaceholder) return true;
  return address::IsAddress(host) && !address::IsThisMachine(host);
}

// freedom's "redirect": "host:port" to an outside address (a name could stand for either, so
// only an address), or to a DNS target on port 53.
Check Redirect() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        if (!value.is_string()) Refuse(place);
        const std::string& text = value.get_ref<const std::string&>();
        const auto colon = text.rfind(':');
        if (colon == std::string::npos || colon == 0 || text.size() > 300) Refuse(place);
        std::string_view host = std::string_view(text).substr(0, colon);
        const std::string_view port = std::string_view(text).substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.front() == '0' ||
            port.find_first_not_of("0123456789") != std::string_view::npos ||
            std::stol(std::string(port)) > 65535)
          Refuse(place);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
          host = host.substr(1, host.size() - 2);
          if (host.find(':') == std::string_view::npos) Refuse(place);
        } else if (host.find(':') != std::string_view::npos) {
          Refuse(place);
        }
        const bool outside = address::IsAddress(host) && !address::IsPrivateOrLocal(host);
        if (!outside && !(port == kDnsPort && IsDnsTarget(host))) Refuse(place);
        return text;
      },
      {"1.1.1.1:53", "[2606:4700:4700::1111]:853", "LOCAL_DNS_IP:53", "192.168.1.1:53",
       "8.8.8.8:65535"});
}

// The dns outbound's rewrite of the resolver's address.
Check DnsRewrite() {
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        if (!value.is_string() || !IsDnsTarget(value.get_ref<const std::string&>())) Refuse(place);
        return value;
      },
      {"1.1.1.1", "LOCAL_DNS_IP", "192.168.1.1", "2001:4860:4860::8888"});
}

std::vector<Field> VlessUserFields() {
  return {{"id", Secret(128)},
          // An ML-KEM client key alone is about 1,580 characters.
          {"encryption", Text(2048)},
          {"flow", OneOf(kFlows)},
          {"level", Level()},
          {"email", Text(256)}};
}

std::vector<Field> VmessUserFields() {
  return {
      {"id", Secret(128)}, {"alterId", Integer(0, 65535)}, {"security", OneOf(kVmessSecurities)},
      {"level", Level()},  {"experiments", Text(256)},     {"email", Text(256)}};
}

// The servers of "vnext" with their users, or one server and user flat in the settings.
Check VnextSettings(const std::vector<Field>& user) {
  const Check vnext = ListOf(Object({{"address", ServerAddress()},
                                     {"port", Port()},
                                     {"users", ListOf(Object(user, {"reverse"}), 64)}},
                                    {"reverse"}),
                             64);
  std::vector<Field> fields = {{"vnext", vnext}, {"address", ServerAddress()}, {"port", Port()}};
  fields.insert(fields.end(), user.begin(), user.end());
  return Object(std::move(fields), {"reverse"});
}

std::vector<Field> TrojanServerFields() {
  return {{"address", ServerAddress()},
          {"port", Port()},
          {"password", Secret(128)},
          {"email", Text(256)},
          {"level", Level()}};
}

Check TrojanSettings() {
  std::vector<Field> fields = TrojanServerFields();
  fields.insert(fields.begin(), {"servers", ListOf(Object(TrojanServerFields()), 64)});
  return Object(std::move(fields));
}

std::vector<Field> ShadowsocksServerFields() {
  return {{"address", ServerAddress()}, {"port", Port()},  {"method", Text(64)},
          {"password", Secret(128)},    {"uot", Bool()},   {"UoTVersion", Integer(0, 2)},
          {"email", Text(256)},         {"level", Level()}};
}

Check ShadowsocksSettings() {
  std::vector<Field> fields = ShadowsocksServerFields();
  fields.insert(fields.begin(), {"servers", ListOf(Object(ShadowsocksServerFields()), 64)});
  return Object(std::move(fields));
}

Check WireguardSettings() {
  const Check peer = Object({{"publicKey", Secret(128)},
                             {"preSharedKey", Secret(128)},
                             {"endpoint", ServerHostPort()},
                             {"keepAlive", Integer(0, 65535)},
                             {"allowedIPs", ListOf(IpEntry(), 64)}});
  return Object({{"secretKey", Secret(128)},
                 {"address", ListOf(AddressOrRange(), 8)},
                 {"peers", ListOf(peer, 16)},
                 {"mtu", Integer(576, 65535)},
                 {"reserved", ListOf(Integer(0, 255), 3)},
                 {"workers", Integer(1, 64)},
                 {"domainStrategy",
                  OneOf({"ForceIP", "ForceIPv4", "ForceIPv6", "ForceIPv4v6", "ForceIPv6v4"})},
                 {"noKernelTun", Bool()}});
}

Check FreedomSettings() {
  return Object({{"domainStrategy",
                  OneOf({"AsIs", "UseIP", "UseIPv4", "UseIPv6", "UseIPv4v6", "UseIPv6v4", "ForceIP",
                         "ForceIPv4", "ForceIPv6", "ForceIPv4v6", "ForceIPv6v4"})},
                 {"redirect", Redirect()},
                 {"userLevel", Level()},
                 {"fragment", Object({{"packets", Text(32)},
                                      {"length", Text(32)},
                                      {"interval", Text(32)},
                                      {"maxSplit", Text(32)}})}},
                {"finalRules"});
}

Check BlackholeSettings() {
  return Object({{"response", Object({{"type", OneOf({"none", "http"})}})}});
}

Check DnsSettings() {
  return Object({{"network", OneOf({"tcp", "udp"})},
                 {"address", DnsRewrite()},
                 {"port", Port()},
                 {"nonIPQuery", OneOf({"drop", "skip", "reject"})}});
}

// The check of a whole outbound of `protocol`; none for a protocol not modelled.
const Check* OutboundOf(const std::string& protocol) {
  static const std::vector<std::pair<std::string, Check>> outbounds = [] {
    std::vector<std::pair<std::string, Check>> built;
    for (const OutboundProtocol& known : OutboundProtocols()) {
      built.emplace_back(known.name, Object({{"tag", OutboundTag()},
                                             {"protocol", OneOf({known.name})},
                                             {"settings", known.settings},
                                             {"streamSettings", StreamSettings()},
                                             {"mux", Mux()}},
                                            {"reverse"}));
    }
    return built;
  }();
  for (const auto& [name, check] : outbounds) {
    if (name == protocol) return &check;
  }
  return nullptr;
}

Json Outbound(const Json& value, const std::string& place) {
  if (!value.is_object()) Refuse(place);
  const auto protocol = value.find("protocol");
  const std::string protocol_place = Member(place, "protocol");
  if (protocol == value.end() || !protocol->is_string()) Refuse(protocol_place);
  const Check* outbound = OutboundOf(protocol->get<std::string>());
  if (!outbound) Refuse(protocol_place);
  return (*outbound)(value, place);
}

}  // namespace

const std::vector<OutboundProtocol>& OutboundProtocols() {
  static const std::vector<OutboundProtocol> protocols = {
      {"vless", VnextSettings(VlessUserFields())},
      {"vmess", VnextSettings(VmessUserFields())},
      {"trojan", TrojanSettings()},
      {"shadowsocks", ShadowsocksSettings()},
      {"wireguard", WireguardSettings()},
      {"freedom", FreedomSettings()},
      {"blackhole", BlackholeSettings()},
      {"dns", DnsSettings()},
  };
  return protocols;
}

const Check& OutboundTag() {
  static const Check check = Tag();
  return check;
}

const Check& Mux() {
  static const Check check = Object({{"enabled", Bool()},
                                     {"concurrency", Integer(-1, 1024)},
                                     {"xudpConcurrency", Integer(-1, 1024)},
                                     {"xudpProxyUDP443", OneOf({"reject", "allow", "skip"})}});
  return check;
}

Json Outbounds(const Json& value, const std::string& place) {
  if (!value.is_array() || value.size() > kOutboundMost) Refuse(place);
  Json built = Json::array();
  for (std::size_t i = 0; i < value.size(); ++i)
    built.push_back(Outbound(value[i], Item(place, i)));
  // A dialer proxy names another outbound of the list, and chains of them end.
  std::set<std::string> tags;
  for (const Json& outbound : built) {
    if (const auto tag = outbound.find("tag"); tag != outbound.end())
      tags.insert(tag->get<std::string>());
  }
  std::vector<messaging::dialer_chain::Link> links;
  std::vector<std::size_t> linked;
  for (std::size_t i = 0; i < built.size(); ++i) {
    const Json& outbound = built[i];
    const auto stream = outbound.find("streamSettings");
    if (stream == outbound.end()) continue;
    const auto sockopt = stream->find("sockopt");
    if (sockopt == stream->end() || !sockopt->contains("dialerProxy")) continue;
    const std::string dialer = sockopt->at("dialerProxy").get<std::string>();
    const auto tag = outbound.find("tag");
    const std::string own = tag == outbound.end() ? "" : tag->get<std::string>();
    const std::string at = Item(place, i) + ".streamSettings.sockopt.dialerProxy";
    if (dialer == own || !tags.count(dialer)) Refuse(at);
    if (!own.empty()) {
      links.emplace_back(own, dialer);
      linked.push_back(i);
    }
  }
  if (const auto cycle = messaging::dialer_chain::FirstLinkOnCycle(links))
    Refuse(Item(place, linked[*cycle]) + ".streamSettings.sockopt.dialerProxy");
  return built;
}

}  // namespace messaging::xray_client
