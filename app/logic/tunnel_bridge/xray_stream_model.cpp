#include "app/logic/tunnel_bridge/xray_stream_model.h"

#include "app/logic/tunnel_bridge/xray_model_values.h"

namespace app {

namespace {

constexpr std::size_t kPathLimit = 1024;
constexpr std::size_t kPemLimit = 16384;

Json pathText(const Json& value) { return plainText(value, kPathLimit); }
Json flag(const Json& value) { return boolValue(value); }
Json seconds(const Json& value) { return integerValue(value, 0, 86400); }
Json hosts(const Json& value) { return textOrList(value, hostValue); }

// Header names and values of a request: {name: text or [texts]}.
Json headerMap(const Json& value) {
  if (!value.is_object()) refuseServerConfig("headers are not an object");
  Json out = Json::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string name = plainText(it.key(), 128).get<std::string>();
    out[name] = textOrList(it.value(), plainTextField);
  }
  return out;
}

// The disguise of a plain TCP stream: none, or an HTTP request and response of texts.
Json tcpHeader(const Json& value) {
  const auto message = [](const Json& part) {
    return modelObject(part, {{"version", plainTextField},
                              {"method", plainTextField},
                              {"status", plainTextField},
                              {"reason", plainTextField},
                              {"path", [](const Json& v) { return textOrList(v, pathText); }},
                              {"headers", headerMap}});
  };
  return modelObject(value, {{"type",
                              [](const Json& v) {
                                return oneOf(v, {"none", "http"});
                              }},
                             {"request", message},
                             {"response", message}});
}

Json transportSettings(const std::string& network, const Json& value) {
  if (network == "tcp" || network == "raw") return modelObject(value, {{"header", tcpHeader}});
  if (network == "ws") {
    return modelObject(value, {{"path", pathText},
                               {"host", hostValue},
                               {"headers", headerMap},
                               {"heartbeatPeriod", seconds}});
  }
  if (network == "grpc") {
    return modelObject(value, {{"serviceName", pathText},
                               {"authority", hostValue},
                               {"multiMode", flag},
                               {"user_agent", plainTextField},
                               {"idle_timeout", seconds},
                               {"health_check_timeout", seconds},
                               {"permit_without_stream", flag},
                               {"initial_windows_size", seconds}});
  }
  if (network == "http" || network == "h2") {
    return modelObject(value, {{"host", hosts},
                               {"path", pathText},
                               {"method", plainTextField},
                               {"headers", headerMap},
                               {"read_idle_timeout", seconds},
                               {"health_check_timeout", seconds}});
  }
  if (network == "xhttp" || network == "splithttp") {
    return modelObject(value, {{"host", hostValue},
                               {"path", pathText},
                               {"headers", headerMap},
                               {"mode", [](const Json& v) {
                                  return oneOf(v, {"auto", "packet-up", "stream-up", "stream-one"});
                                }}});
  }
  // httpupgrade
  return modelObject(value, {{"path", pathText}, {"host", hostValue}, {"headers", headerMap}});
}

const char* settingsMember(const std::string& network) {
  if (network == "tcp") return "tcpSettings";
  if (network == "raw") return "rawSettings";
  if (network == "ws") return "wsSettings";
  if (network == "grpc") return "grpcSettings";
  if (network == "http" || network == "h2") return "httpSettings";
  if (network == "xhttp") return "xhttpSettings";
  if (network == "splithttp") return "splithttpSettings";
  return "httpupgradeSettings";
}

// Inline PEM content, as one text or a list of lines.
Json pemContent(const Json& value) {
  if (value.is_array()) return listOf(value, [](const Json& line) { return plainText(line); });
  return plainText(value, kPemLimit);
}

Json certificate(const Json& value) {
  return modelObject(value,
                     {{"usage",
                       [](const Json& v) {
                         return oneOf(v, {"encipherment", "verify"});
                       }},
                      {"certificate", pemContent},
                      {"key", pemContent}},
                     {"certificateFile", "keyFile"});
}

Json tlsSettings(const Json& value) {
  const auto tlsVersion = [](const Json& v) { return oneOf(v, {"1.0", "1.1", "1.2", "1.3"}); };
  return modelObject(
      value,
      {{"serverName", hostValue},
       {"allowInsecure", flag},
       {"alpn", [](const Json& v) { return textOrList(v, plainTextField); }},
       {"fingerprint", plainTextField},
       {"minVersion", tlsVersion},
       {"maxVersion", tlsVersion},
       {"cipherSuites", plainTextField},
       {"disableSystemRoot", flag},
       {"enableSessionResumption", flag},
       {"pinnedPeerCertificateChainSha256", [](const Json& v) { return listOf(v, secretText); }},
       {"certificates", [](const Json& v) { return listOf(v, certificate, 16); }}},
      {"masterKeyLog"});
}

Json realitySettings(const Json& value) {
  return modelObject(value,
                     {{"serverName", hostValue},
                      {"fingerprint", plainTextField},
                      {"publicKey", secretText},
                      {"password", secretText},
                      {"shortId", [](const Json& v) { return plainText(v, 16); }},
                      {"spiderX", pathText},
                      {"mldsa65Verify", [](const Json& v) { return plainText(v, 4096); }}},
                     {"masterKeyLog"});
}

Json socketOptions(const Json& value, const std::set<std::string>& tags,
                   const std::string& ownTag) {
  const auto dialer = [&](const Json& v) {
    Json tag = tagValue(v);
    if (!tags.count(tag.get<std::string>()) || tag == ownTag)
      refuseServerConfig("a dialer proxy names no other outbound of the configuration");
    return tag;
  };
  return modelObject(
      value,
      {{"mark", [](const Json& v) { return integerValue(v, 0, 0xffffffffLL); }},
       {"tcpFastOpen",
        [](const Json& v) { return v.is_boolean() ? boolValue(v) : integerValue(v, -1, 65535); }},
       {"tcpNoDelay", flag},
       {"tcpKeepAliveInterval", seconds},
       {"tcpKeepAliveIdle", seconds},
       {"tcpMptcp", flag},
       {"domainStrategy",
        [](const Json& v) {
          return oneOf(v, {"AsIs", "UseIP", "UseIPv4", "UseIPv6", "UseIPv4v6", "UseIPv6v4",
                           "ForceIP", "ForceIPv4", "ForceIPv6", "ForceIPv4v6", "ForceIPv6v4"});
        }},
       {"dialerProxy", dialer}},
      {"acceptProxyProtocol"});
}

}  // namespace

Json modelStreamSettings(const Json& value, const std::set<std::string>& tags,
                         const std::string& ownTag) {
  if (!value.is_object()) refuseServerConfig("stream settings are not an object");
  for (const char* local : {"dsSettings", "domainsocketSettings"}) {
    if (value.contains(local)) refuseServerConfig("the stream names a local socket");
  }
  std::string network = "tcp";
  if (const auto it = value.find("network"); it != value.end() && !it->is_null()) {
    network =
        oneOf(*it, {"tcp", "raw", "ws", "grpc", "http", "h2", "xhttp", "splithttp", "httpupgrade"})
            .get<std::string>();
  }
  std::string security = "none";
  if (const auto it = value.find("security"); it != value.end() && !it->is_null())
    security = oneOf(*it, {"none", "tls", "reality"}).get<std::string>();

  // Written only where the server wrote them: the core's defaults are the same.
  Json out = Json::object();
  if (value.contains("network") && !value["network"].is_null()) out["network"] = network;
  if (value.contains("security") && !value["security"].is_null()) out["security"] = security;
  const char* transport = settingsMember(network);
  if (const auto it = value.find(transport); it != value.end() && !it->is_null())
    out[transport] = transportSettings(network, *it);
  for (const auto& [name, model] :
       {std::pair<const char*, Json (*)(const Json&)>{"tlsSettings", tlsSettings},
        {"realitySettings", realitySettings}}) {
    const auto it = value.find(name);
    if (it == value.end() || it->is_null()) continue;
    // Checked even where the security chosen does not read it: the core reads it all the same.
    Json modelled = model(*it);
    const bool chosen = (security == "tls" && std::string_view(name) == "tlsSettings") ||
                        (security == "reality" && std::string_view(name) == "realitySettings");
    if (chosen) out[name] = std::move(modelled);
  }
  if (const auto it = value.find("sockopt"); it != value.end() && !it->is_null())
    out["sockopt"] = socketOptions(*it, tags, ownTag);
  return out;
}

}  // namespace app
