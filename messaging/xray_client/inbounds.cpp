#include "messaging/xray_client/inbounds.h"

#include "messaging/host_address.h"

namespace messaging::xray_client {
namespace {

namespace address = messaging::host_address;

Check UserLevel() { return Integer(0, 255); }

// Loopback, or "0.0.0.0" for the LAN share. Without "listen" the core takes all addresses.
Json Listen(const Json& value, const std::string& place) {
  bool expected = false;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // Only the form every reader takes for the address: 127.1 or 0x7f.0.0.1 would be read as
    // loopback by some and as a name by others.
    const auto readings = address::Ipv4Readings(text);
    const bool loopback =
        address::IsCanonicalAddress(text) && !readings.empty() && (readings.front() >> 24) == 127;
    expected = text == "0.0.0.0" || text == "::1" || loopback;
  }
  if (!expected) throw Refused(Refused::Kind::kListenBeyondLoopback, place);
  return value;
}

Check Accounts() { return ListOf(Object({{"user", Text(256)}, {"pass", Text(1024)}}), 64); }

Check SocksSettings() {
  return Object({{"auth", OneOf({"noauth", "password"})},
                 {"accounts", Accounts()},
                 {"udp", Bool()},
                 {"allowTransparent", Bool()},
                 {"userLevel", UserLevel()}});
}

Check HttpInboundSettings() {
  return Object({{"accounts", Accounts()},
                 {"allowTransparent", Bool()},
                 {"timeout", Integer(0, 86400)},
                 {"userLevel", UserLevel()}});
}

Check ForwarderSettings() {
  return Object({{"address", ServerAddress()},
                 {"port", Port()},
                 {"network", OneOf({"tcp", "udp", "tcp,udp", "udp,tcp"})},
                 {"userLevel", UserLevel()}});
}

Json Inbound(const Json& value, const std::string& place) {
  if (!value.is_object()) throw Refused(Refused::Kind::kListenBeyondLoopback, place);
  const std::string listen_place = Member(place, "listen");
  const auto listen = value.find("listen");
  if (listen == value.end()) throw Refused(Refused::Kind::kListenBeyondLoopback, listen_place);
  Listen(*listen, listen_place);
  const auto protocol = value.find("protocol");
  const std::string protocol_place = Member(place, "protocol");
  if (protocol == value.end() || !protocol->is_string()) Refuse(protocol_place);
  const Check& settings = InboundSettings(protocol->get<std::string>());
  if (!settings.run) Refuse(protocol_place);
  const Check inbound = Object({{"tag", Tag()},
                                {"listen", Leaf(Listen, {"127.0.0.1", "0.0.0.0", "::1"})},
                                {"port", Port()},
                                {"protocol", Text(32)},
                                {"settings", settings},
                                {"sniffing", Sniffing()}});
  return inbound(value, place);
}

}  // namespace

const Check& InboundSettings(const std::string& protocol) {
  static const Check socks = SocksSettings();
  static const Check http = HttpInboundSettings();
  static const Check forwarder = ForwarderSettings();
  static const Check none;
  if (protocol == "socks") return socks;
  if (protocol == "http") return http;
  if (protocol == "dokodemo-door") return forwarder;
  return none;
}

const Check& Sniffing() {
  static const Check check =
      Object({{"enabled", Bool()},
              {"destOverride",
               TextOrListOf(OneOf({"http", "tls", "quic", "fakedns", "fakedns+others"}), 8)},
              {"metadataOnly", Bool()},
              {"routeOnly", Bool()},
              {"domainsExcluded", TextOrListOf(DomainEntry(), 1024)}});
  return check;
}

Json Inbounds(const Json& value, const std::string& place) {
  if (!value.is_array() || value.size() > 64) Refuse(place);
  Json out = Json::array();
  for (std::size_t i = 0; i < value.size(); ++i) out.push_back(Inbound(value[i], Item(place, i)));
  return out;
}

}  // namespace messaging::xray_client
