#include "host/xray/core_outbounds.h"

#include <set>
#include <vector>

#include "host/xray/core_model.h"
#include "host/xray/core_stream_settings.h"
#include "messaging/dialer_chain.h"

namespace host::core_model {
namespace {

const Check kLevel = Integer(0, 255);
const Check kSecret = TextUpTo(1024);

XrayJson VlessUser(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"id", kSecret},
                 {"encryption", kSecret},
                 {"flow", OneOf({"", "xtls-rprx-vision", "xtls-rprx-vision-udp443"})},
                 {"level", kLevel},
                 {"email", TextUpTo(256)}});
}

XrayJson VmessUser(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"id", kSecret},
                 {"alterId", Integer(0, 65535)},
                 {"security", OneOf({"auto", "aes-128-gcm", "chacha20-poly1305", "none", "zero"})},
                 {"level", kLevel},
                 {"email", TextUpTo(256)}});
}

Check Vnext(Check user) {
  return ListOf([user](const XrayJson& value, const std::string& place) -> XrayJson {
    return Object(value, place,
                  {{"address", ServerAddress}, {"port", Port}, {"users", ListOf(user)}});
  });
}

XrayJson VlessSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"vnext", Vnext(VlessUser)},
                 {"address", ServerAddress},
                 {"port", Port},
                 {"id", kSecret},
                 {"encryption", kSecret},
                 {"flow", OneOf({"", "xtls-rprx-vision", "xtls-rprx-vision-udp443"})},
                 {"level", kLevel}},
                {"reverse"});
}

XrayJson VmessSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"vnext", Vnext(VmessUser)},
                 {"address", ServerAddress},
                 {"port", Port},
                 {"id", kSecret},
                 {"security", OneOf({"auto", "aes-128-gcm", "chacha20-poly1305", "none", "zero"})},
                 {"level", kLevel}});
}

XrayJson TrojanServer(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"address", ServerAddress},
                 {"port", Port},
                 {"password", kSecret},
                 {"email", TextUpTo(256)},
                 {"level", kLevel}});
}

XrayJson TrojanSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"servers", ListOf(TrojanServer)},
                 {"address", ServerAddress},
                 {"port", Port},
                 {"password", kSecret},
                 {"level", kLevel}});
}

XrayJson ShadowsocksServer(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"address", ServerAddress},
                 {"port", Port},
                 {"method", TextUpTo(64)},
                 {"password", kSecret},
                 {"uot", Bool},
                 {"UoTVersion", Integer(1, 2)},
                 {"email", TextUpTo(256)},
                 {"level", kLevel}});
}

XrayJson ShadowsocksSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"servers", ListOf(ShadowsocksServer)},
                 {"address", ServerAddress},
                 {"port", Port},
                 {"method", TextUpTo(64)},
                 {"password", kSecret},
                 {"uot", Bool},
                 {"UoTVersion", Integer(1, 2)},
                 {"level", kLevel}});
}

XrayJson WireguardPeer(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"publicKey", TextUpTo(128)},
                 {"preSharedKey", TextUpTo(128)},
                 {"endpoint", ServerHostPort},
                 {"keepAlive", Integer(0, 65535)},
                 {"allowedIPs", ListOf(TextUpTo(64))}});
}

XrayJson WireguardSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"secretKey", TextUpTo(128)},
                 {"address", ListOf(TextUpTo(64))},
                 {"peers", ListOf(WireguardPeer)},
                 {"mtu", Integer(0, 65535)},
                 {"reserved", ListOf(Integer(0, 255))},
                 {"workers", Integer(0, 64)},
                 {"domainStrategy",
                  OneOf({"ForceIP", "ForceIPv4", "ForceIPv6", "ForceIPv4v6", "ForceIPv6v4"})}});
}

XrayJson FreedomSettings(const XrayJson& value, const std::string& place) {
  const Check fragment = [](const XrayJson& v, const std::string& at) -> XrayJson {
    return Object(
        v, at, {{"packets", TextUpTo(32)}, {"length", TextUpTo(32)}, {"interval", TextUpTo(32)}});
  };
  return Object(value, place,
                {{"domainStrategy",
                  OneOf({"AsIs", "UseIP", "UseIPv4", "UseIPv6", "UseIPv4v6", "UseIPv6v4", "ForceIP",
                         "ForceIPv4", "ForceIPv6", "ForceIPv4v6", "ForceIPv6v4"})},
                 {"redirect", PublicHostPort},
                 {"userLevel", kLevel},
                 {"fragment", fragment}},
                {"finalRules"});
}

XrayJson BlackholeSettings(const XrayJson& value, const std::string& place) {
  const Check response = [](const XrayJson& v, const std::string& at) -> XrayJson {
    return Object(v, at, {{"type", OneOf({"none", "http"})}});
  };
  return Object(value, place, {{"response", response}});
}

XrayJson Mux(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"enabled", Bool},
                 {"concurrency", Integer(-1, 1024)},
                 {"xudpConcurrency", Integer(-1, 1024)},
                 {"xudpProxyUDP443", OneOf({"reject", "allow", "skip"})}});
}

Check SettingsOf(const std::string& protocol, const std::string& place) {
  if (protocol == "vless") return VlessSettings;
  if (protocol == "vmess") return VmessSettings;
  if (protocol == "trojan") return TrojanSettings;
  if (protocol == "shadowsocks") return ShadowsocksSettings;
  if (protocol == "wireguard") return WireguardSettings;
  if (protocol == "freedom") return FreedomSettings;
  if (protocol == "blackhole") return BlackholeSettings;
  Refuse(place);
}

XrayJson Outbound(const XrayJson& value, const std::string& place,
                  const std::set<std::string>& tags) {
  if (!value.is_object()) Refuse(place);
  const auto protocol = value.find("protocol");
  const std::string protocol_place = Member(place, "protocol");
  if (protocol == value.end() || !protocol->is_string()) Refuse(protocol_place);
  const Check settings = SettingsOf(protocol->get<std::string>(), protocol_place);
  const auto tag = value.find("tag");
  const std::string own_tag = tag != value.end() && tag->is_string() ? tag->get<std::string>() : "";
  const Check stream = [&tags, &own_tag](const XrayJson& v, const std::string& at) -> XrayJson {
    return StreamSettings(v, at, tags, own_tag);
  };
  return Object(value, place,
                {{"tag", Tag},
                 {"protocol", TextUpTo(32)},
                 {"settings", settings},
                 {"streamSettings", stream},
                 {"mux", Mux}});
}

}  // namespace

XrayJson Outbounds(const XrayJson& value, const std::string& place) {
  if (!value.is_array()) Refuse(place);
  std::set<std::string> tags;
  for (const auto& outbound : value) {
    if (!outbound.is_object()) continue;
    const auto tag = outbound.find("tag");
    if (tag != outbound.end() && tag->is_string()) tags.insert(tag->get<std::string>());
  }
  XrayJson built =
      List(value, place, [&tags](const XrayJson& v, const std::string& at) -> XrayJson {
        return Outbound(v, at, tags);
      });
  // Dialer chains end: one that comes back to where it began is refused.
  std::vector<messaging::dialer_chain::Link> links;
  std::vector<std::size_t> linked;
  for (std::size_t i = 0; i < built.size(); ++i) {
    const XrayJson& outbound = built[i];
    const auto tag = outbound.find("tag");
    const auto stream = outbound.find("streamSettings");
    if (tag == outbound.end() || stream == outbound.end()) continue;
    const auto sockopt = stream->find("sockopt");
    if (sockopt == stream->end() || !sockopt->contains("dialerProxy")) continue;
    links.emplace_back(tag->get<std::string>(), sockopt->at("dialerProxy").get<std::string>());
    linked.push_back(i);
  }
  if (const auto cycle = messaging::dialer_chain::FirstLinkOnCycle(links))
    Refuse(Item(place, linked[*cycle]) + ".streamSettings.sockopt.dialerProxy");
  return built;
}

}  // namespace host::core_model
