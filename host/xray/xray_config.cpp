/*
 * Reads the few facts the engine needs from a core configuration, and builds the document that
 * runs in TUN mode. The readers tolerate missing or oddly typed members by skipping them or giving
 * a default, since they do not validate. CompleteForTun starts from the checked core document,
 * takes the MTU from it, and adds the tunnel inbound. ParsePingAnswer stands apart and reads the
 * library's delay-test reply.
 */
#include "host/xray/xray_config.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/tunnel_engines.h"
#include "host/xray/core_document.h"
#include "host/xray/json_text_member.h"

namespace host {
namespace {

// The leading number of a text as strtol would read it, without its clamping: blanks, a sign,
// then decimal digits; 0 without digits. Saturates far beyond any port.
std::int64_t LeadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // The increment steps over the sign whether it is plus or minus; only a minus makes the
  // comparison true.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Once the value reaches 2^40, further digits are consumed but not added. It therefore stays
    // below about 1.1e13 and cannot overflow, yet remains far too large to pass for a port.
    if (value < (std::int64_t{1} << 40)) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::int64_t FindSocksInboundPort(const XrayJson& config) {
  const auto inbounds = config.find("inbounds");
  if (inbounds == config.end() || !inbounds->is_array()) return 0;
  for (const auto& inbound : *inbounds) {
    const auto protocol = JsonTextMember(inbound, "protocol");
    // JsonTextMember gives nothing for an entry that is not an object, so such entries are skipped
    // here too.
    if (!protocol || (*protocol != "socks" && *protocol != "socks5")) continue;
    const auto port = inbound.find("port");
    // A socks inbound without a usable port does not end the search; a later one may still supply
    // it.
    if (port == inbound.end()) continue;
    if (port->is_number_integer()) {
      if (port->is_number_unsigned()) {
        // An unsigned value beyond the signed range is capped, because a plain cast could make it
        // negative and hide that it is too large.
        const auto value = port->get<std::uint64_t>();
        return value > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(value);
      }
      return port->get<std::int64_t>();
    }
    // A text ends the search even when it has no digits: "1080-1090" gives 1080 and "abc" gives 0.
    if (port->is_string()) return LeadingNumber(port->get<std::string>());
  }
  return 0;
}

std::int32_t WireguardOutboundMtu(const XrayJson& config, std::int32_t fallback) {
  std::int32_t mtu = fallback;
  const auto outbounds = config.find("outbounds");
  if (outbounds == config.end() || !outbounds->is_array()) return mtu;
  for (const auto& outbound : *outbounds) {
    // An absent protocol compares unequal to the text, so it is skipped without a separate test.
    if (JsonTextMember(outbound, "protocol") != "wireguard") continue;
    const auto settings = outbound.find("settings");
    if (settings == outbound.end() || !settings->is_object()) continue;
    const auto value = settings->find("mtu");
    if (value == settings->end() || !value->is_number_integer()) continue;
    const std::int64_t candidate = value->get<std::int64_t>();
    // The result can only shrink. With a fallback of 1500, values of 1420 and 1280 give 1280,
    // while 500 is below the floor and 9000 is not smaller.
    if (candidate >= 576 && candidate < mtu) mtu = static_cast<std::int32_t>(candidate);
  }
  return mtu;
}

// The application's own inbounds are the only ones it sends (a server's never pass its builder),
// and CoreDocumentRefusal turns away any that listens beyond loopback but on "0.0.0.0": so
// these ports are the ones the application asked to share, and nothing else is opened.
std::vector<std::int32_t> LanSharePorts(const XrayJson& config) {
  std::vector<std::int32_t> ports;
  const auto inbounds = config.find("inbounds");
  if (inbounds == config.end() || !inbounds->is_array()) return ports;
  for (const auto& inbound : *inbounds) {
    if (JsonTextMember(inbound, "listen") != "0.0.0.0") continue;
    const auto port = inbound.find("port");
    if (port == inbound.end() || !port->is_number_integer()) continue;
    const std::int64_t value = port->get<std::int64_t>();
    // Values that do not fit 32 bits are dropped, as the cast below would turn them into some
    // other port number.
    if (value < INT32_MIN || value > INT32_MAX) continue;
    ports.push_back(static_cast<std::int32_t>(value));
  }
  return ports;
}

XrayJson CompleteForTun(const XrayJson& config, const std::optional<std::string>& dns1,
                        const std::optional<std::string>& dns2, const std::string& uplink_alias) {
  XrayJson settings = XrayJson::object();
  settings["name"] = kTunnelAdapterAlias;
  settings["desc"] = "Wintun";
  XrayJson completed = BuildCoreDocument(config, true).document;
  // The MTU comes from the completed document and not from the input, so only outbounds that are
  // really going to run affect it.
  settings["mtu"] = WireguardOutboundMtu(completed, 1500);
  settings["gateway"] = XrayJson::array({"198.18.0.1/30", "fc00::1/64"});
  // The defaults replace an absent address only; an empty text would be kept.
  settings["dns"] = XrayJson::array({dns1.value_or("1.1.1.1"), dns2.value_or("8.8.8.8")});
  settings["autoSystemRoutingTable"] = XrayJson::array({"0.0.0.0/0", "::/0"});
  settings["autoOutboundsInterface"] = uplink_alias.empty() ? "auto" : uplink_alias;

  XrayJson sniffing = XrayJson::object();
  sniffing["enabled"] = true;
  sniffing["destOverride"] = XrayJson::array({"http", "tls"});
  sniffing["routeOnly"] = false;

  XrayJson tun = XrayJson::object();
  tun["tag"] = "tun-in";
  tun["protocol"] = "tun";
  tun["settings"] = std::move(settings);
  tun["sniffing"] = std::move(sniffing);

  // operator[] creates a missing member as null, which is not an array, so this one test covers
  // both a missing and a mistyped list. push_back then has an array to extend.
  if (!completed["inbounds"].is_array()) completed["inbounds"] = XrayJson::array();
  completed["inbounds"].push_back(std::move(tun));
  // The assignment replaces any log section the document already had.
  completed["log"] = XrayJson{{"loglevel", "none"}};
  return completed;
}

std::optional<std::int32_t> ParsePingAnswer(const std::string& answer) {
  const auto colon = answer.find(':');
  // Without a colon, or with nothing before it, there is no number to read.
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  const std::string number = answer.substr(0, colon);
  // strtoll sets errno on overflow but does not clear it on success, so an old value would be
  // mistaken for a failure.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(number.c_str(), &end, 10);
  // The whole prefix must be a number that fits 32 bits: "120:ok" gives 120, while "12ms:ok" stops
  // at the m and gives nothing.
  if (end != number.c_str() + number.size() || errno == ERANGE || value < INT32_MIN ||
      value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace host
