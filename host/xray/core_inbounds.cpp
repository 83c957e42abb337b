#include "host/xray/core_inbounds.h"

#include "host/xray/core_model.h"
#include "host/xray/json_text_member.h"

namespace host::core_model {
namespace {

const Check kUserLevel = Integer(0, 255);

// Loopback, or "0.0.0.0" for the LAN share. Without "listen" the core takes all addresses.
XrayJson Listen(const XrayJson& value, const std::string& place) {
  bool expected = false;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // Only the form every reader takes for the address: 127.1 or 0x7f.0.0.1 would be read as
    // loopback by some and as a name by others.
    const auto readings = Ipv4Readings(text);
    const bool loopback = messaging::host_address::IsCanonicalAddress(text) && !readings.empty() &&
                          (readings.front() >> 24) == 127;
    expected = text == "0.0.0.0" || text == "::1" || loopback;
  }
  if (!expected) throw Refused(XrayFailure::kInboundBeyondLoopback, place);
  return value;
}

XrayJson Account(const XrayJson& value, const std::string& place) {
  return Object(value, place, {{"user", TextUpTo(256)}, {"pass", TextUpTo(1024)}});
}

XrayJson SocksSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"auth", OneOf({"noauth", "password"})},
                 {"accounts", ListOf(Account)},
                 {"udp", Bool},
                 {"allowTransparent", Bool},
                 {"userLevel", kUserLevel}});
}

XrayJson HttpInboundSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"accounts", ListOf(Account)},
                 {"allowTransparent", Bool},
                 {"timeout", Integer(0, 86400)},
                 {"userLevel", kUserLevel}});
}

XrayJson ForwarderSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"address", ServerAddress},
                 {"port", Port},
                 {"network", OneOf({"tcp", "udp", "tcp,udp", "udp,tcp"})},
                 {"userLevel", kUserLevel}});
}

XrayJson Sniffing(const XrayJson& value, const std::string& place) {
  return Object(
      value, place,
      {{"enabled", Bool},
       {"destOverride", ListOf(OneOf({"http", "tls", "quic", "fakedns", "fakedns+others"}))},
       {"metadataOnly", Bool},
       {"routeOnly", Bool},
       {"domainsExcluded", ListOf(ListEntry)}});
}

XrayJson Inbound(const XrayJson& value, const std::string& place) {
  if (!value.is_object()) throw Refused(XrayFailure::kInboundBeyondLoopback, place);
  const std::string listen_place = Member(place, "listen");
  const auto listen = value.find("listen");
  if (listen == value.end()) throw Refused(XrayFailure::kInboundBeyondLoopback, listen_place);
  Listen(*listen, listen_place);
  const auto protocol = JsonTextMember(value, "protocol");
  Check settings;
  if (protocol == "socks") {
    settings = SocksSettings;
  } else if (protocol == "http") {
    settings = HttpInboundSettings;
  } else if (protocol == "dokodemo-door") {
    settings = ForwarderSettings;
  } else {
    Refuse(Member(place, "protocol"));
  }
  return Object(value, place,
                {{"tag", Tag},
                 {"listen", Listen},
                 {"port", Port},
                 {"protocol", TextUpTo(32)},
                 {"settings", settings},
                 {"sniffing", Sniffing}});
}

}  // namespace

XrayJson Inbounds(const XrayJson& value, const std::string& place) {
  return List(value, place, Inbound);
}

}  // namespace host::core_model
