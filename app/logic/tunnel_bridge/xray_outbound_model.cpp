#include "app/logic/tunnel_bridge/xray_outbound_model.h"

#include <set>
#include <string>
#include <string_view>

#include "app/logic/tunnel_bridge/ip_address_text.h"
#include "app/logic/tunnel_bridge/xray_model_values.h"
#include "app/logic/tunnel_bridge/xray_stream_model.h"
#include "messaging/dialer_chain.h"

namespace app {

namespace {

constexpr std::size_t kOutboundLimit = 256;
constexpr int kDnsPort = 53;

Json level(const Json& value) { return integerValue(value, 0, 255); }

// An address the core dials instead of the one asked for: never this machine or its network.
// A host name could stand for either, so only an address passes.
Json outsideAddress(const Json& value) {
  const std::string address = hostValue(value).get<std::string>();
  if (address == kLocalDnsPlaceholder) return address;
  if (!isIpAddressText(address) || isLocalAddressText(address))
    refuseServerConfig("a rewritten destination is not an outside address");
  return address;
}

// "host:port" or "[v6]:port" whose host is an outside address.
Json outsideEndpoint(const Json& value, bool hostNameToo) {
  const std::string text = plainText(value, 300).get<std::string>();
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) refuseServerConfig("an endpoint has no port");
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  const std::string port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
    refuseServerConfig("an endpoint's port is not a number");
  portValue(std::stoi(port));
  if (host == kLocalDnsPlaceholder && std::stoi(port) != kDnsPort)
    refuseServerConfig("the device's own address is taken only for DNS");
  if (hostNameToo) {
    judgedServerHost(host);
  } else {
    outsideAddress(host);
  }
  return text;
}

Json user(const std::string& protocol, const Json& value) {
  if (protocol == "vless") {
    return modelObject(value,
                       {{"id", secretText},
                        {"encryption", [](const Json& v) { return plainText(v, 2048); }},
                        {"flow",
                         [](const Json& v) {
                           return oneOf(v, {"", "xtls-rprx-vision", "xtls-rprx-vision-udp443"});
                         }},
                        {"level", level}},
                       {"reverse"});
  }
  return modelObject(
      value, {{"id", secretText},
              {"alterId", [](const Json& v) { return integerValue(v, 0, 65535); }},
              {"security",
               [](const Json& v) {
                 return oneOf(v, {"auto", "aes-128-gcm", "chacha20-poly1305", "none", "zero"});
               }},
              {"level", level},
              {"experiments", plainTextField}});
}

// One server of "vnext" (vless, vmess) or "servers" (trojan, shadowsocks).
Json server(const std::string& protocol, const Json& value) {
  std::vector<ModelField> fields = {{"address", judgedServerHost}, {"port", portValue}};
  if (protocol == "vless" || protocol == "vmess") {
    fields.push_back({"users", [&](const Json& v) {
                        return listOf(
                            v, [&](const Json& u) { return user(protocol, u); }, 64);
                      }});
  } else if (protocol == "trojan") {
    fields.push_back({"password", secretText});
    fields.push_back({"level", level});
  } else {
    fields.push_back({"method", plainTextField});
    fields.push_back({"password", secretText});
    fields.push_back({"uot", boolValue});
    fields.push_back({"UoTVersion", [](const Json& v) { return integerValue(v, 0, 2); }});
    fields.push_back({"level", level});
  }
  return modelObject(value, fields, {"reverse"});
}

Json servers(const std::string& protocol, const Json& value) {
  return listOf(
      value, [&](const Json& each) { return server(protocol, each); }, 64);
}

Json freedomSettings(const Json& value) {
  const auto strategy = [](const Json& v) {
    return oneOf(v, {"AsIs", "UseIP", "UseIPv4", "UseIPv6", "UseIPv4v6", "UseIPv6v4", "ForceIP",
                     "ForceIPv4", "ForceIPv6", "ForceIPv4v6", "ForceIPv6v4"});
  };
  return modelObject(value,
                     {{"domainStrategy", strategy},
                      {"redirect", [](const Json& v) { return outsideEndpoint(v, false); }},
                      {"userLevel", level},
                      {"fragment",
                       [](const Json& v) {
                         return modelObject(v, {{"packets", plainTextField},
                                                {"length", plainTextField},
                                                {"interval", plainTextField},
                                                {"maxSplit", plainTextField}});
                       }}},
                     {"finalRules"});
}

Json wireguardSettings(const Json& value) {
  const auto interfaceAddress = [](const Json& v) {
    const std::string address = plainText(v, 64).get<std::string>();
    if (!isIpAddressText(address) && !isIpRangeText(address))
      refuseServerConfig("a WireGuard address is not an address");
    return Json(address);
  };
  const auto range = [](const Json& v) { return ipMatcher(v); };
  const auto peer = [&](const Json& v) {
    return modelObject(v, {{"publicKey", secretText},
                           {"preSharedKey", secretText},
                           {"endpoint", [](const Json& e) { return outsideEndpoint(e, true); }},
                           {"keepAlive", [](const Json& k) { return integerValue(k, 0, 65535); }},
                           {"allowedIPs", [&](const Json& a) { return listOf(a, range, 64); }}});
  };
  return modelObject(
      value,
      {{"secretKey", secretText},
       {"address", [&](const Json& v) { return listOf(v, interfaceAddress, 8); }},
       {"peers", [&](const Json& v) { return listOf(v, peer, 16); }},
       {"mtu", [](const Json& v) { return integerValue(v, 576, 65535); }},
       {"reserved",
        [](const Json& v) {
          return listOf(
              v, [](const Json& b) { return integerValue(b, 0, 255); }, 3);
        }},
       {"workers", [](const Json& v) { return integerValue(v, 1, 64); }},
       {"domainStrategy",
        [](const Json& v) {
          return oneOf(v, {"ForceIP", "ForceIPv4", "ForceIPv6", "ForceIPv4v6", "ForceIPv6v4"});
        }},
       {"noKernelTun", boolValue}});
}

Json settingsOf(const std::string& protocol, const Json& value) {
  if (protocol == "vless" || protocol == "vmess")
    return modelObject(value, {{"vnext", [&](const Json& v) { return servers(protocol, v); }}},
                       {"reverse"});
  if (protocol == "trojan" || protocol == "shadowsocks")
    return modelObject(value, {{"servers", [&](const Json& v) { return servers(protocol, v); }}});
  if (protocol == "freedom") return freedomSettings(value);
  if (protocol == "blackhole") {
    return modelObject(value, {{"response", [](const Json& v) {
                                  return modelObject(v, {{"type", [](const Json& t) {
                                                            return oneOf(t, {"none", "http"});
                                                          }}});
                                }}});
  }
  if (protocol == "dns") {
    return modelObject(value, {{"network",
                                [](const Json& v) {
                                  return oneOf(v, {"tcp", "udp"});
                                }},
                               {"address", outsideAddress},
                               {"port", portValue},
                               {"nonIPQuery", [](const Json& v) {
                                  return oneOf(v, {"drop", "skip", "reject"});
                                }}});
  }
  return wireguardSettings(value);
}

Json mux(const Json& value) {
  const auto count = [](const Json& v) { return integerValue(v, -1, 1024); };
  return modelObject(value, {{"enabled", boolValue},
                             {"concurrency", count},
                             {"xudpConcurrency", count},
                             {"xudpProxyUDP443", [](const Json& v) {
                                return oneOf(v, {"reject", "allow", "skip"});
                              }}});
}

Json outbound(const Json& value, const std::set<std::string>& tags) {
  if (!value.is_object()) refuseServerConfig("an outbound is not an object");
  const auto protocolMember = value.find("protocol");
  if (protocolMember == value.end()) refuseServerConfig("an outbound names no protocol");
  const std::string protocol = oneOf(*protocolMember, {"vless", "vmess", "trojan", "shadowsocks",
                                                       "freedom", "blackhole", "dns", "wireguard"})
                                   .get<std::string>();
  std::string ownTag;
  if (const auto tag = value.find("tag"); tag != value.end() && tag->is_string())
    ownTag = tag->get<std::string>();
  return modelObject(
      value,
      {{"protocol", [](const Json& v) { return v; }},
       {"tag", tagValue},
       {"settings", [&](const Json& v) { return settingsOf(protocol, v); }},
       {"streamSettings", [&](const Json& v) { return modelStreamSettings(v, tags, ownTag); }},
       {"mux", mux}},
      {"reverse"});
}

}  // namespace

Json modelOutbounds(const Json& list) {
  if (!list.is_array()) refuseServerConfig("the outbounds are not a list");
  if (list.size() > kOutboundLimit) refuseServerConfig("too many outbounds");
  std::set<std::string> tags;
  for (const Json& each : list) {
    if (!each.is_object()) continue;
    const auto tag = each.find("tag");
    if (tag != each.end() && !tag->is_null()) tags.insert(tagValue(*tag).get<std::string>());
  }
  Json out = Json::array();
  for (const Json& each : list) out.push_back(outbound(each, tags));
  // Dialer chains end: one that comes back to where it began is refused.
  std::vector<messaging::dialer_chain::Link> links;
  for (const Json& each : out) {
    const auto tag = each.find("tag");
    const auto stream = each.find("streamSettings");
    if (tag == each.end() || stream == each.end() || !stream->contains("sockopt")) continue;
    const Json& sockopt = (*stream)["sockopt"];
    if (sockopt.contains("dialerProxy"))
      links.emplace_back(tag->get<std::string>(), sockopt["dialerProxy"].get<std::string>());
  }
  if (messaging::dialer_chain::FirstLinkOnCycle(links))
    refuseServerConfig("a dialer proxy chain comes back to where it began");
  return out;
}

}  // namespace app
