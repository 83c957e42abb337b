#include "messaging/xray_client/stream_settings.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace messaging::xray_client {
namespace {

constexpr std::size_t kPathMost = 2048;
constexpr std::size_t kPemMost = 65536;

const std::vector<std::string> kDomainStrategies = {
    "AsIs",    "UseIP",     "UseIPv4",   "UseIPv6",     "UseIPv4v6",  "UseIPv6v4",
    "ForceIP", "ForceIPv4", "ForceIPv6", "ForceIPv4v6", "ForceIPv6v4"};

Check Seconds() { return Integer(0, 86400); }

// Header values of a request: {name: text or [texts]}.
Check Headers() { return MapOf(HeaderName(), TextOrListOf(Text(4096), 64), 64); }

// PEM content, as one text or its lines: never a file name.
Check Pem() {
  const std::string pem =
      "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUQ2Fb\n-----END "
      "CERTIFICATE-----\n";
  return Leaf(
      [](const Json& value, const std::string& place) -> Json {
        std::string whole;
        if (value.is_string()) {
          whole = value.get<std::string>();
        } else if (value.is_array()) {
          for (std::size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_string()) Refuse(Item(place, i));
            whole += value[i].get<std::string>();
            whole += '\n';
          }
        } else {
          Refuse(place);
        }
        if (whole.size() > kPemMost) Refuse(place);
        std::string_view text = whole;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
          text.remove_prefix(1);
        if (text.rfind("-----BEGIN ", 0) != 0) Refuse(place);
        for (const char c : whole) {
          const auto u = static_cast<unsigned char>(c);
          if ((u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7f) Refuse(place);
        }
        return value;
      },
      {pem, Json::array({"-----BEGIN CERTIFICATE-----", "MIIB", "-----END CERTIFICATE-----"})});
}

Check Certificate() {
  return Object({{"usage", OneOf({"encipherment", "verify"})},
                 {"certificate", Pem()},
                 {"key", Pem()},
                 {"ocspStapling", Seconds()},
                 {"oneTimeLoading", Bool()}},
                {"certificateFile", "keyFile"});
}

Check TlsSettings() {
  const Check version = OneOf({"1.0", "1.1", "1.2", "1.3"});
  return Object({{"serverName", HostText()},
                 {"allowInsecure", Bool()},
                 {"alpn", TextOrListOf(Text(64), 8)},
                 {"fingerprint", Text(64)},
                 {"minVersion", version},
                 {"maxVersion", version},
                 {"cipherSuites", Text(1024)},
                 {"curvePreferences", ListOf(Text(64), 16)},
                 {"disableSystemRoot", Bool()},
                 {"enableSessionResumption", Bool()},
                 {"pinnedPeerCertificateChainSha256", ListOf(Secret(128), 16)},
                 {"certificates", ListOf(Certificate(), 16)}},
                {"masterKeyLog"});
}

Check RealitySettings() {
  return Object({{"serverName", HostText()},
                 {"fingerprint", Text(64)},
                 {"publicKey", Secret(128)},
                 {"password", Secret(128)},
                 {"shortId", Text(16)},
                 {"spiderX", Text(kPathMost)},
                 {"mldsa65Verify", Text(4096)}},
                {"masterKeyLog"});
}

Check TcpSettings() {
  const Check request = Object({{"version", Text(16)},
                                {"method", Text(16)},
                                {"path", TextOrListOf(Text(kPathMost), 16)},
                                {"headers", Headers()}});
  const Check response = Object(
      {{"version", Text(16)}, {"status", Text(16)}, {"reason", Text(64)}, {"headers", Headers()}});
  return Object({{"header", Object({{"type", OneOf({"none", "http"})},
                                    {"request", request},
                                    {"response", response}})}});
}

Check WsSettings() {
  return Object({{"path", Text(kPathMost)},
                 {"host", HostText()},
                 {"headers", Headers()},
                 {"heartbeatPeriod", Seconds()}});
}

Check GrpcSettings() {
  return Object({{"serviceName", Text(1024)},
                 {"authority", HostText()},
                 {"multiMode", Bool()},
                 {"user_agent", Text(1024)},
                 {"idle_timeout", Seconds()},
                 {"health_check_timeout", Seconds()},
                 {"permit_without_stream", Bool()},
                 {"initial_windows_size", Integer(0, 1 << 30)}});
}

Check HttpTransportSettings() {
  return Object({{"host", TextOrListOf(HostText(), 16)},
                 {"path", Text(kPathMost)},
                 {"method", Text(16)},
                 {"headers", Headers()},
                 {"read_idle_timeout", Seconds()},
                 {"health_check_timeout", Seconds()}});
}

Check XhttpSettings() {
  return Object({{"host", HostText()},
                 {"path", Text(kPathMost)},
                 {"mode", OneOf({"auto", "packet-up", "stream-up", "stream-one"})},
                 {"headers", Headers()}});
}

// The same checks as a WebSocket's: the request's host and path texts, bounded.
Check HttpUpgradeSettings() {
  return Object({{"path", Text(kPathMost)}, {"host", HostText()}, {"headers", Headers()}});
}

Check TcpFastOpen() {
  const Check number = Integer(-1, 65535);
  return Leaf(
      [number](const Json& value, const std::string& place) -> Json {
        if (value.is_boolean()) return value.get<bool>();
        return number(value, place);
      },
      {true, false, -1, 256});
}

}  // namespace

const std::vector<Transport>& Transports() {
  static const std::vector<Transport> transports = {
      {{"tcp"}, "tcpSettings", TcpSettings()},
      {{"raw"}, "rawSettings", TcpSettings()},
      {{"ws", "websocket"}, "wsSettings", WsSettings()},
      {{"grpc", "gun"}, "grpcSettings", GrpcSettings()},
      {{"gun"}, "gunSettings", GrpcSettings()},
      {{"http", "h2"}, "httpSettings", HttpTransportSettings()},
      {{"xhttp"}, "xhttpSettings", XhttpSettings()},
      {{"splithttp"}, "splithttpSettings", XhttpSettings()},
      {{"httpupgrade"}, "httpupgradeSettings", HttpUpgradeSettings()},
  };
  return transports;
}

const std::vector<Transport>& Securities() {
  static const std::vector<Transport> securities = {
      {{"none"}, "", Check{}},
      {{"tls"}, "tlsSettings", TlsSettings()},
      {{"reality"}, "realitySettings", RealitySettings()},
  };
  return securities;
}

const Check& SocketOptions() {
  static const Check check = Object({{"mark", Integer(0, 0xffffffffLL)},
                                     {"tcpFastOpen", TcpFastOpen()},
                                     {"tcpNoDelay", Bool()},
                                     {"tcpKeepAliveInterval", Seconds()},
                                     {"tcpKeepAliveIdle", Seconds()},
                                     {"tcpMptcp", Bool()},
                                     {"domainStrategy", OneOf(kDomainStrategies)},
                                     // Which outbound it names is judged with the whole list.
                                     {"dialerProxy", Leaf(Tag().run, {})}},
                                    {"acceptProxyProtocol"});
  return check;
}

const Check& StreamSettings() {
  static const Check check = [] {
    std::vector<std::string> networks;
    std::vector<Field> fields;
    for (const Transport& transport : Transports()) {
      for (const std::string& network : transport.networks) {
        if (std::find(networks.begin(), networks.end(), network) == networks.end())
          networks.push_back(network);
      }
      fields.push_back({transport.settings_member, transport.settings});
    }
    std::vector<std::string> securities;
    for (const Transport& security : Securities()) {
      securities.push_back(security.networks.front());
      if (!security.settings_member.empty())
        fields.push_back({security.settings_member, security.settings});
    }
    fields.insert(fields.begin(), {{"network", OneOf(networks)}, {"security", OneOf(securities)}});
    fields.push_back({"sockopt", SocketOptions()});
    return Object(std::move(fields), {"dsSettings", "domainsocketSettings"});
  }();
  return check;
}

}  // namespace messaging::xray_client
